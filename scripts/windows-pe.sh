# Reading Windows programs and DLLs on Linux. Sourced by scripts/windows-build and the Windows
# package checks.

# Prints the DLLs a PE file imports, one a line, lower case, from its import tables (the
# normal and the delay-loaded ones).
pe_imports() {
    x86_64-w64-mingw32-objdump -p "$1" | sed -n 's/^[[:space:]]*DLL Name: *//p' | tr -d '\r' |
        tr '[:upper:]' '[:lower:]' | sort -u
}

# True when NAME (lower case) is a DLL that every 64-bit Windows has: the system's own
# libraries and the API sets that stand for them.
pe_is_system_dll() {
    case "$1" in
    api-ms-win-*.dll | ext-ms-win-*.dll) return 0 ;;
    advapi32.dll | bcrypt.dll | comctl32.dll | comdlg32.dll | crypt32.dll | d3d9.dll | d3d11.dll | \
        d3d12.dll | dwmapi.dll | dwrite.dll | dxgi.dll | dxva2.dll | gdi32.dll | imm32.dll | \
        kernel32.dll | msvcrt.dll | ncrypt.dll | netapi32.dll | ntdll.dll | ole32.dll | \
        oleaut32.dll | opengl32.dll | setupapi.dll | shcore.dll | shell32.dll | shlwapi.dll | \
        user32.dll | userenv.dll | uxtheme.dll | version.dll | winmm.dll | winspool.drv | \
        ws2_32.dll | wtsapi32.dll | authz.dll | mpr.dll | secur32.dll | dnsapi.dll | iphlpapi.dll | \
        d2d1.dll | propsys.dll | \
        cfgmgr32.dll | hid.dll | powrprof.dll | rpcrt4.dll | normaliz.dll | usp10.dll) return 0 ;;
    *) return 1 ;;
    esac
}
