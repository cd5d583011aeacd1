#pragma once

#include <QString>

#include <exception>
#include <functional>

// Runs one event handler so that nothing it throws ever reaches Qt's event loop: whatever
// escapes is reported through `report` and the loop goes on.
template <typename Handler>
void runGuarded(Handler &&handler, const std::function<void(const QString &)> &report) noexcept
{
    QString message;
    try {
        handler();
        return;
    } catch (const std::exception &e) {
        message = QString::fromUtf8(e.what());
    } catch (...) {
        message = QStringLiteral("Unknown error");
    }
    try {
        if (report)
            report(message);
    } catch (...) {
        // The report itself failed: nothing sensible is left to tell; the loop goes on.
    }
}
