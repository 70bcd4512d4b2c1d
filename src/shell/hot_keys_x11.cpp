// Hot keys on an X server: passive key grabs on the root window, made through the X connection
// Qt already has, so the key presses arrive in Qt's own event stream and a native event filter
// picks them out.
#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMetaObject>
#include <vector>

#include "hot_keys.h"

// clang-format off
// Last: Xlib's macros (None, KeyPress, FocusIn, ...) would break the Qt headers above.
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <xcb/xcb.h>
// clang-format on

namespace vok {

namespace {

// Set by the temporary error handler while grabs are made: a grab another client holds fails
// with BadAccess, which must not end the program (Xlib's own handler would).
bool grabFailed = false;

int NoteGrabError(Display*, XErrorEvent*) {
    grabFailed = true;
    return 0;
}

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

    void registerAll() override {
        for (const HotKeyCombination& key : HotKeyTable()) {
            if (held(key.id)) continue;
            const char name[2] = {static_cast<char>(key.letter - 'A' + 'a'), 0};
            const KeyCode code = XKeysymToKeycode(display_, XStringToKeysym(name));
            if (code == 0) continue;
            const unsigned modifiers = ControlMask | ShiftMask | (key.alt ? Mod1Mask : 0u);
            if (Grab(code, modifiers)) grabs_.push_back({key.id, code, modifiers});
        }
    }

    void releaseAll() override {
        for (const HotKeyCombination& key : HotKeyTable()) {
            for (auto it = grabs_.begin(); it != grabs_.end(); ++it) {
                if (it->id != key.id) continue;
                Ungrab(it->code, it->modifiers);
                grabs_.erase(it);
                break;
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
        if ((event->response_type & 0x7f) != XCB_KEY_PRESS) return false;
        const auto* press = static_cast<const xcb_key_press_event_t*>(message);
        const unsigned state = press->state & (ControlMask | ShiftMask | Mod1Mask | Mod4Mask);
        for (const HotKeyGrab& grab : grabs_) {
            if (grab.code != press->detail || grab.modifiers != state) continue;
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

    // Every lock-key variant, so Caps Lock or Num Lock being on does not hide the combination.
    bool Grab(KeyCode code, unsigned modifiers) {
        XSync(display_, False);
        grabFailed = false;
        XErrorHandler previous = XSetErrorHandler(NoteGrabError);
        for (unsigned lock : lockMasks_) {
            XGrabKey(display_, code, modifiers | lock, root_, True, GrabModeAsync, GrabModeAsync);
        }
        XSync(display_, False);
        const bool failed = grabFailed;
        if (failed) Ungrab(code, modifiers);  // the variants that did succeed
        XSync(display_, False);
        XSetErrorHandler(previous);
        return !failed;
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
