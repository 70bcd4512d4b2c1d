// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// Hot keys on an X server: passive key grabs on the root window, made through the X connection
// Qt already has, so the key presses arrive in Qt's own event stream and a native event filter
// picks them out.
//
// A letter is grabbed on every key that carries it in any group of the keyboard map, so the
// combinations work whichever group is active; a map without that Latin letter at all (Russian
// only) gives the key at the letter's place on a QWERTY keyboard. A held combination is one
// press: the auto-repeated presses that follow are dropped.
#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMetaObject>
#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "hot_keys.h"

// clang-format off
// Last: Xlib's macros (None, KeyPress, FocusIn, ...) would break the Qt headers above.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <xcb/xcb.h>
// clang-format on

namespace vok {

namespace {

// The requests that failed, noted by the temporary error handler while grabs are made: a grab
// another client holds fails with BadAccess, which must not end the program (Xlib's own handler
// would).
std::vector<unsigned long> failedRequests;

int NoteGrabError(Display*, XErrorEvent* error) {
    failedRequests.push_back(error->serial);
    return 0;
}

// XKB key names of the letters' places on a QWERTY keyboard: row D holds Q..P, C A..L, B Z..M.
std::array<char, 4> PlaceOf(char letter) {
    static const char* const rows[] = {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
    static const char rowNames[] = {'D', 'C', 'B'};
    for (int row = 0; row < 3; ++row) {
        const char* at = std::strchr(rows[row], letter);
        if (at == nullptr) continue;
        const int column = static_cast<int>(at - rows[row]) + 1;
        return {'A', rowNames[row], static_cast<char>('0' + column / 10),
                static_cast<char>('0' + column % 10)};
    }
    return {0, 0, 0, 0};
}

// The keyboard map, fetched once for all the letters: each fetch is a round trip with the whole
// map in its reply.
class KeyboardMap {
public:
    explicit KeyboardMap(Display* display)
        : display_(display), map_(XkbGetMap(display, XkbKeyTypesMask | XkbKeySymsMask, XkbUseCoreKbd)) {}
    ~KeyboardMap() {
        if (map_ != nullptr) XkbFreeKeyboard(map_, 0, True);
    }
    KeyboardMap(const KeyboardMap&) = delete;
    KeyboardMap& operator=(const KeyboardMap&) = delete;

    // The key codes that carry the letter (capital Latin) in any group and level, or, where none
    // does, the one at the letter's QWERTY place.
    std::vector<KeyCode> CodesOf(char letter) {
        std::vector<KeyCode> codes;
        if (map_ == nullptr) {
            const char name[2] = {static_cast<char>(letter - 'A' + 'a'), 0};
            if (const KeyCode code = XKeysymToKeycode(display_, XStringToKeysym(name))) codes.push_back(code);
            return codes;
        }
        const KeySym lower = XK_a + static_cast<KeySym>(letter - 'A');
        const KeySym upper = XK_A + static_cast<KeySym>(letter - 'A');
        for (int code = map_->min_key_code; code <= map_->max_key_code; ++code) {
            const auto key = static_cast<KeyCode>(code);
            bool carries = false;
            for (int group = 0; group < XkbKeyNumGroups(map_, key) && !carries; ++group) {
                for (int level = 0; level < XkbKeyGroupWidth(map_, key, group) && !carries; ++level) {
                    const KeySym sym = XkbKeySymEntry(map_, key, level, group);
                    carries = sym == lower || sym == upper;
                }
            }
            if (carries) codes.push_back(key);
        }
        if (codes.empty() && HasNames()) {
            const std::array<char, 4> place = PlaceOf(letter);
            for (int code = map_->min_key_code; code <= map_->max_key_code; ++code) {
                if (std::memcmp(map_->names->keys[code].name, place.data(), XkbKeyNameLength) == 0)
                    codes.push_back(static_cast<KeyCode>(code));
            }
        }
        return codes;
    }

private:
    bool HasNames() {
        if (!namesAsked_) {
            namesAsked_ = true;
            named_ = XkbGetNames(display_, XkbKeyNamesMask, map_) == Success && map_->names != nullptr;
        }
        return named_;
    }

    Display* display_;
    XkbDescPtr map_;
    bool namesAsked_ = false;
    bool named_ = false;
};

class X11HotKeys : public HotKeys, public QAbstractNativeEventFilter {
public:
    X11HotKeys(Display* display, Handler handler)
        : display_(display), root_(DefaultRootWindow(display)), handler_(std::move(handler)) {
        lockMasks_ = {0, LockMask, NumLockMask(), LockMask | NumLockMask()};
        QCoreApplication::instance()->installNativeEventFilter(this);
    }

    ~X11HotKeys() override {
        QCoreApplication::instance()->removeNativeEventFilter(this);
        releaseAll();
    }

    // All the grabs go out together and one round trip tells which failed: an error carries the
    // number of the request that caused it.
    void registerAll() override {
        struct Attempt {
            std::vector<HotKeyGrab> grabs;
            unsigned long firstRequest;
            unsigned long endRequest;
        };
        KeyboardMap map(display_);
        XSync(display_, False);  // errors of earlier requests still go to Qt's handler
        failedRequests.clear();
        XErrorHandler previous = XSetErrorHandler(NoteGrabError);
        std::vector<Attempt> attempts;
        for (const HotKeyCombination& key : HotKeyTable()) {
            if (held(key.id)) continue;
            const unsigned modifiers = ControlMask | ShiftMask | (key.alt ? Mod1Mask : 0u);
            Attempt attempt{{}, NextRequest(display_), 0};
            for (const KeyCode code : map.CodesOf(key.letter)) {
                // Every lock-key variant, so Caps Lock or Num Lock being on does not hide it.
                for (unsigned lock : lockMasks_) {
                    XGrabKey(display_, code, modifiers | lock, root_, True, GrabModeAsync, GrabModeAsync);
                }
                attempt.grabs.push_back({key.id, code, modifiers});
            }
            attempt.endRequest = NextRequest(display_);
            attempts.push_back(std::move(attempt));
        }
        XSync(display_, False);
        for (const Attempt& attempt : attempts) {
            const bool refused = std::any_of(
                failedRequests.begin(), failedRequests.end(),
                [&](unsigned long r) { return r >= attempt.firstRequest && r < attempt.endRequest; });
            // Held elsewhere on one of its keys: the combination is not ours at all, and the
            // variants that did succeed go back.
            if (refused) {
                for (const HotKeyGrab& grab : attempt.grabs) Ungrab(grab.code, grab.modifiers);
                continue;
            }
            grabs_.insert(grabs_.end(), attempt.grabs.begin(), attempt.grabs.end());
        }
        XSync(display_, False);
        XSetErrorHandler(previous);
    }

    void releaseAll() override {
        for (const HotKeyCombination& key : HotKeyTable()) {
            for (auto it = grabs_.begin(); it != grabs_.end();) {
                if (it->id != key.id) {
                    ++it;
                    continue;
                }
                Ungrab(it->code, it->modifiers);
                it = grabs_.erase(it);
            }
        }
        // A round trip, not a flush: the server has let go of every key before we return, so
        // another program may take them at once.
        XSync(display_, False);
    }

    bool held(int id) const override {
        for (const HotKeyGrab& grab : grabs_) {
            if (grab.id == id) return true;
        }
        return false;
    }

    QString backEnd() const override { return QStringLiteral("x11"); }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if (eventType != "xcb_generic_event_t") return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        const uint8_t type = event->response_type & 0x7f;
        if (type == XCB_KEY_RELEASE) {
            const auto* release = static_cast<const xcb_key_release_event_t*>(message);
            for (HotKeyGrab& grab : grabs_) {
                if (grab.code != release->detail) continue;
                grab.down = false;
                grab.releasedAt = release->time;
            }
            return false;
        }
        if (type != XCB_KEY_PRESS) return false;
        const auto* press = static_cast<const xcb_key_press_event_t*>(message);
        const unsigned state = press->state & (ControlMask | ShiftMask | Mod1Mask | Mod4Mask);
        for (HotKeyGrab& grab : grabs_) {
            if (grab.code != press->detail || grab.modifiers != state) continue;
            // Auto-repeat: further presses while the key is down (detectable auto-repeat), or a
            // press stamped with the time of the release just before it (the server's own
            // repeat sends the two together).
            const bool repeat = grab.down || (grab.releasedAt != 0 && press->time == grab.releasedAt);
            grab.down = true;
            if (repeat) return true;
            // Handled from the event queue, inside the application's notify() and its error box.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [handler = handler_, id = grab.id] { handler(id); },
                Qt::QueuedConnection);
            return true;
        }
        return false;
    }

private:
    struct HotKeyGrab {
        int id;
        KeyCode code;
        unsigned modifiers;
        bool down = false;  // pressed and not yet released
        xcb_timestamp_t releasedAt = 0;
    };

    // The modifier bit that Num Lock sits on (Mod2 on most servers).
    unsigned NumLockMask() const {
        unsigned mask = Mod2Mask;
        const KeyCode numLock = XKeysymToKeycode(display_, XK_Num_Lock);
        XModifierKeymap* map = XGetModifierMapping(display_);
        if (!map) return mask;
        for (int modifier = 0; modifier < 8; ++modifier) {
            for (int k = 0; k < map->max_keypermod; ++k) {
                if (numLock != 0 && map->modifiermap[modifier * map->max_keypermod + k] == numLock) {
                    mask = 1u << modifier;
                }
            }
        }
        XFreeModifiermap(map);
        return mask;
    }

    void Ungrab(KeyCode code, unsigned modifiers) {
        for (unsigned lock : lockMasks_) XUngrabKey(display_, code, modifiers | lock, root_);
    }

    Display* display_;
    Window root_;
    Handler handler_;
    std::vector<unsigned> lockMasks_;
    std::vector<HotKeyGrab> grabs_;
};

}  // namespace

std::unique_ptr<HotKeys> MakeX11HotKeys(HotKeys::Handler handler) {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display* display = x11 ? x11->display() : nullptr;
    if (!display) return nullptr;
    return std::make_unique<X11HotKeys>(display, std::move(handler));
}

}  // namespace vok
