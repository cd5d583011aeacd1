// Prints every startup-notification message sent on the X display's root window, one a line,
// until a "remove:" message ends the launch or SECONDS pass (exit status 1 then).
//   startup_listen [SECONDS]
#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <string>

// Gets the atom by a round trip to the server. The 0 has the server create a name no client has
// used yet, so listening can begin before the first launch.
static xcb_atom_t atom(xcb_connection_t *c, const char *name)
{
    auto *reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr);
    xcb_atom_t a = XCB_ATOM_NONE;
    if (reply)
        a = reply->atom;
    std::free(reply);
    return a;
}

int main(int argc, char **argv)
{
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 30;
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c))
        return 2;
    xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    // Startup notification sends its client messages to the root window under the property-change
    // mask, so without this selection none would arrive.
    xcb_change_window_attributes(c, screen->root, XCB_CW_EVENT_MASK, &mask);
    const xcb_atom_t begin = atom(c, "_NET_STARTUP_INFO_BEGIN");
    const xcb_atom_t more = atom(c, "_NET_STARTUP_INFO");
    // Both atom replies are in, so the server has already handled the mask request sent before
    // them. The flush lets a reader on a pipe see the line at once.
    std::puts("listening");
    std::fflush(stdout);
    std::string message;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
        pollfd p{xcb_get_file_descriptor(c), POLLIN, 0};
        poll(&p, 1, 100);
        while (xcb_generic_event_t *e = xcb_poll_for_event(c)) {
            // The top bit only marks an event as sent by another client, which these messages are.
            if ((e->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
                auto *m = reinterpret_cast<xcb_client_message_event_t *>(e);
                if (m->type == begin)
                    message.clear();
                if (m->type == begin || m->type == more) {
                    const char *bytes = reinterpret_cast<const char *>(m->data.data8);
                    message.append(bytes, strnlen(bytes, 20));
                    // A chunk holds 20 bytes, and a NUL inside it ends the message. 45 characters
                    // come as 20, 20 and 5; exactly 40 need a third chunk that starts with the
                    // NUL.
                    if (strnlen(bytes, 20) < 20) {
                        std::printf("%s\n", message.c_str());
                        std::fflush(stdout);
                        if (message.rfind("remove:", 0) == 0) {
                            std::free(e);
                            return 0;
                        }
                        message.clear();
                    }
                }
            }
            std::free(e);
        }
        if (xcb_connection_has_error(c))
            return 2;
    }
    return 1;
}
