// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

#include "sim_options.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string_view>

#include "link/com_port.h"

namespace vok::sim {

namespace {

// A whole number in decimal, or in hexadecimal with 0x, inside [low, high].
bool Number(const char* text, long long low, long long high, long long& value) {
    if (text == nullptr || *text == '\0') return false;
    // strtoll reports an overflow only through errno, while returning the nearest limit as if it
    // were a result. The library never clears errno, so an error left from before would otherwise
    // refuse a good number.
    errno = 0;
    char* end = nullptr;
    // Base 0 lets the prefix choose the base: 0x31 and 49 give the same number. end must have
    // reached the terminator, so that 12abc is refused instead of being read as 12.
    const long long v = std::strtoll(text, &end, 0);
    if (errno != 0 || end == text || *end != '\0' || v < low || v > high) return false;
    value = v;
    return true;
}

// 0x015B0003, 22740995 or 1.91.3 (major.minor.build).
bool Version(const char* text, int32_t& version) {
    long long v = 0;
    // A dotted text fails here, since the number stops at the first dot, and goes on to be split
    // below. The upper limit keeps the value inside int32_t.
    if (Number(text, 0, 0x7FFFFFFF, v)) {
        version = static_cast<int32_t>(v);
        return true;
    }
    const char* dot1 = std::strchr(text, '.');
    const char* dot2 = dot1 != nullptr ? std::strchr(dot1 + 1, '.') : nullptr;
    if (dot2 == nullptr) return false;
    const std::string major(text, dot1), minor(dot1 + 1, dot2);
    long long a = 0, b = 0, c = 0;
    // Major stops at 127 so that the shift by 24 leaves the sign bit clear; minor and build are
    // held to 8 and 16 bits, so no part spills into the next. For 1.91.3 the result is 1 << 24 |
    // 91 << 16 | 3, which is 0x015B0003. A third dot is refused, because the build must run to the
    // end of the text.
    if (!Number(major.c_str(), 0, 127, a) || !Number(minor.c_str(), 0, 255, b) ||
        !Number(dot2 + 1, 0, 0xFFFF, c)) {
        return false;
    }
    version = static_cast<int32_t>(a << 24 | b << 16 | c);
    return true;
}

// One address, 1..255; it begins with a digit, so that no sign or space slips into a list.
bool Address(const std::string& text, long long& address) {
    // strtoll would skip leading spaces and take a sign, so the first character is tested before
    // Number is called. The broadcast address 0 is out of range here.
    return !text.empty() && text[0] >= '0' && text[0] <= '9' && Number(text.c_str(), 1, 255, address);
}

// "3,5,7-9": addresses and ranges of them, each address once, in the order given.
bool AddressList(std::string_view text, std::vector<uint8_t>& addresses) {
    // Collected apart and handed over at the end, so that a bad item late in the list leaves
    // addresses as they were.
    std::vector<uint8_t> list;
    std::array<bool, 256> seen{};
    for (;;) {
        // Without a comma find gives npos, and substr then takes all the rest as the last item. An
        // empty item, as in 3,,5 or after a closing comma, is refused by Address.
        const std::size_t comma = text.find(',');
        const std::string item(text.substr(0, comma));
        const std::size_t dash = item.find('-');
        long long from = 0, to = 0;
        if (dash == std::string::npos) {
            if (!Address(item, from)) return false;
            to = from;
        } else if (!Address(item.substr(0, dash), from) || !Address(item.substr(dash + 1), to) || from > to) {
            return false;
        }
        // Counted in a wide type: a uint8_t would wrap from 255 to 0, and a range up to 255 would
        // never end. A repeat is refused even when it comes out of a range, as the 8 does in
        // 8,7-9.
        for (long long a = from; a <= to; ++a) {
            if (seen[static_cast<std::size_t>(a)]) return false;
            seen[static_cast<std::size_t>(a)] = true;
            list.push_back(static_cast<uint8_t>(a));
        }
        if (comma == std::string_view::npos) break;
        text = text.substr(comma + 1);
    }
    addresses = std::move(list);
    return true;
}

// "ADDR=VALUE" of an option that gives one instrument something of its own: the value taken by
// read, and the address not given before.
template <class T>
bool AtAddress(const char* text, std::map<uint8_t, T>& at, const std::function<bool(const char*, T&)>& read) {
    // Split at the first equals sign: 5=1.80.82 gives address 5 and hands 1.80.82 to read. Whether
    // an instrument has that address is not asked here, since --address may still follow;
    // ParseSimOptions asks once all options are in.
    const char* equals = std::strchr(text, '=');
    long long address = 0;
    T value{};
    if (equals == nullptr || !Address(std::string(text, equals), address) || !read(equals + 1, value))
        return false;
    // emplace leaves an entry that is already there alone and reports false, so a second value for
    // one address is refused and does not replace the first.
    return at.emplace(static_cast<uint8_t>(address), value).second;
}

bool MeasuredValue(const char* text, int32_t& value) {
    long long v = 0;
    if (!Number(text, INT32_MIN, INT32_MAX, v)) return false;
    value = static_cast<int32_t>(v);
    return true;
}

bool Milliseconds(const char* text, uint32_t& ms) {
    long long v = 0;
    if (!Number(text, 0, 600'000, v)) return false;
    ms = static_cast<uint32_t>(v);
    return true;
}

// One row of the table. The parser uses name, argument and apply; SimUsage uses name, argument and
// help. A new option therefore needs just a new row, unless it conflicts with others: such
// conflicts are checked at the end of ParseSimOptions.
struct Option {
    const char* name;
    const char* argument;  // nullptr: a flag
    const char* help;
    // Takes the argument (nullptr for a flag); false when it is not acceptable.
    std::function<bool(SimOptions&, const char*)> apply;
};

template <class T>
std::vector<uint8_t> Keys(const std::map<uint8_t, T>& at) {
    std::vector<uint8_t> keys;
    for (const auto& entry : at) keys.push_back(entry.first);
    return keys;
}

// Zero passes here. Rows where 0 would mean that the fault is off, or that a default applies, add
// their own test for more than 0. high must fit in uint32_t, since the result is narrowed to it.
bool Unsigned(const char* text, long long high, uint32_t& out) {
    long long v = 0;
    if (!Number(text, 0, high, v)) return false;
    out = static_cast<uint32_t>(v);
    return true;
}

// --help lists the rows in this order. The --pty row stores nothing in the options: it refuses
// when --device came before it, and the opposite order is caught after the loop in
// ParseSimOptions.
const Option Options[] = {
    {"--pty", nullptr, "serve a new pseudo-terminal and print its path (the default)",
     [](SimOptions& o, const char*) { return o.device.empty(); }},
    {"--link", "PATH", "keep a symbolic link PATH to the pseudo-terminal while serving",
     [](SimOptions& o, const char* a) {
         o.link = a;
         return !o.link.empty();
     }},
    {"--device", "PATH", "serve the serial device PATH instead (raw, 8 data bits, even parity, 1 stop bit)",
     [](SimOptions& o, const char* a) {
         o.device = a;
         return !o.device.empty();
     }},
    {"--tcp", "[HOST:]PORT",
     "serve TCP connections on PORT instead, as a serial device server does (127.0.0.1 unless HOST "
     "is given; the configurator's port tcp://HOST:PORT); a new connection replaces the one before",
     [](SimOptions& o, const char* a) {
         o.listen = a;
         return !o.listen.empty();
     }},
    {"--match-speed", nullptr,
     "pseudo-terminal: answer only requests sent at the instrument's own speed (--baud), as on a "
     "wire; for trying the configurator's search over speeds",
     [](SimOptions& o, const char*) {
         o.matchSpeed = true;
         return true;
     }},
    {"--baud", "N", "line speed: 2400, 4800, 9600, 19200 (default), 38400, 57600 or 115200",
     [](SimOptions& o, const char* a) {
         long long v = 0;
         if (!Number(a, 1, 115200, v)) return false;
         for (uint32_t s : SpeedTable) {
             if (s == v) {
                 o.baud = s;
                 return true;
             }
         }
         return false;
     }},
    {"--address", "LIST",
     "the instrument's Modbus address, 1..255 (default 1), or a list of them such as 3,5,7-9: an "
     "instrument at each, with its own memory, as on an RS-485 line; only the one addressed "
     "answers, a broadcast (0) or an address nobody has gets no answer",
     [](SimOptions& o, const char* a) { return AddressList(a, o.addresses); }},
    {"--version", "V",
     "firmware version as 0xMMmmBBBB or major.minor.build (default 0x015B0003, 1.91.3); below "
     "0x015B0002 the memory has the 16-bit layout",
     [](SimOptions& o, const char* a) { return Version(a, o.version); }},
    {"--version-at", "ADDR=V", "the firmware version of the instrument at ADDR alone; may be repeated",
     [](SimOptions& o, const char* a) { return AtAddress<int32_t>(a, o.versionAt, Version); }},
    {"--value", "N", "measured value fixed at N thousandths of the unit (signed); default a live signal",
     [](SimOptions& o, const char* a) {
         int32_t v = 0;
         if (!MeasuredValue(a, v)) return false;
         o.value = v;
         return true;
     }},
    {"--value-at", "ADDR=N", "the fixed measured value of the instrument at ADDR alone; may be repeated",
     [](SimOptions& o, const char* a) { return AtAddress<int32_t>(a, o.valueAt, MeasuredValue); }},
    {"--no-answer", nullptr, "fault: never answer",
     [](SimOptions& o, const char*) {
         o.faults.noAnswer = true;
         return true;
     }},
    {"--drop-every", "N", "fault: leave every Nth answer out (N >= 1)",
     [](SimOptions& o, const char* a) {
         // Respond takes 0 as the fault being off, so 0 is refused here instead of silently doing
         // nothing.
         return Unsigned(a, 1'000'000'000, o.faults.dropEvery) && o.faults.dropEvery > 0;
     }},
    {"--bad-crc", nullptr, "fault: damage the check bytes of every answer",
     [](SimOptions& o, const char*) {
         o.faults.badCrc = true;
         return true;
     }},
    {"--exception", "REG:CODE",
     "fault: answer every request touching register REG (0x0031, 49) with exception CODE (1..255); "
     "may be repeated",
     [](SimOptions& o, const char* a) {
         // 0x0031:2 is split at the colon into register 49 and code 2. When the same register is
         // given again, the later code takes the place of the earlier one.
         const char* colon = std::strchr(a, ':');
         if (colon == nullptr) return false;
         const std::string reg(a, colon);
         long long r = 0, c = 0;
         if (!Number(reg.c_str(), 0, 0xFFFF, r) || !Number(colon + 1, 1, 255, c)) return false;
         o.faults.exceptions[static_cast<uint16_t>(r)] = static_cast<uint8_t>(c);
         return true;
     }},
    {"--crc-of-nothing", nullptr, "fault: answer every request with the two bytes FF FF (the CRC of nothing)",
     [](SimOptions& o, const char*) {
         o.faults.crcOfNothing = true;
         return true;
     }},
    {"--function", "F", "fault: answer with function code F (0..255), the CRC made right",
     [](SimOptions& o, const char* a) {
         long long v = 0;
         if (!Number(a, 0, 255, v)) return false;
         // Respond tests whether this field is set and not whether it is nonzero, so function code
         // 0 can be asked for too.
         o.faults.function = static_cast<uint8_t>(v);
         return true;
     }},
    {"--short", "N", "fault: answer with only its first N bytes (1..511), the CRC made right",
     [](SimOptions& o, const char* a) { return Unsigned(a, 511, o.faults.shortTo) && o.faults.shortTo > 0; }},
    {"--long", "N", "fault: answer with N zero bytes (1..255) more before a right CRC",
     [](SimOptions& o, const char* a) { return Unsigned(a, 255, o.faults.longBy) && o.faults.longBy > 0; }},
    {"--trailing", "N", "fault: send N zero bytes (1..255) right after the whole answer",
     [](SimOptions& o, const char* a) {
         return Unsigned(a, 255, o.faults.trailing) && o.faults.trailing > 0;
     }},
    {"--truncate", nullptr, "fault: send only the first half of every answer",
     [](SimOptions& o, const char*) {
         o.faults.truncate = true;
         return true;
     }},
    {"--garbage", "N", "fault: send N noise bytes (1..4096) before every answer",
     [](SimOptions& o, const char* a) {
         return Unsigned(a, 4096, o.faults.garbage) && o.faults.garbage > 0;
     }},
    {"--late", "MS", "fault: answer MS milliseconds late, after the master has given up (e.g. 6000)",
     [](SimOptions& o, const char* a) { return Unsigned(a, 600'000, o.faults.lateMs); }},
    {"--pace", nullptr, "send every byte at its wire time (11 bits per byte at the line speed)",
     [](SimOptions& o, const char*) {
         o.faults.pace = true;
         return true;
     }},
    {"--pace-requests", nullptr,
     "take every request at its wire time too, as if it came byte by byte over a line",
     [](SimOptions& o, const char*) {
         o.faults.paceRequests = true;
         return true;
     }},
    {"--turnaround", "MS", "wait MS milliseconds after each request before answering",
     [](SimOptions& o, const char* a) { return Milliseconds(a, o.faults.turnaroundMs); }},
    {"--turnaround-at", "ADDR=MS",
     "the instrument at ADDR alone waits MS milliseconds before answering (a slow one among quick "
     "ones); may be repeated",
     [](SimOptions& o, const char* a) { return AtAddress<uint32_t>(a, o.turnaroundAt, Milliseconds); }},
    {"--silence", "MS", "line silence that ends a frame (default 3.5 characters, at least 15 ms)",
     [](SimOptions& o, const char* a) { return Unsigned(a, 10'000, o.silenceMs) && o.silenceMs > 0; }},
    {"--verbose", nullptr, "print every frame received and answer sent, in hexadecimal, on standard error",
     [](SimOptions& o, const char*) {
         o.verbose = true;
         return true;
     }},
    {"--help", nullptr, "print this help and exit",
     [](SimOptions& o, const char*) {
         o.help = true;
         return true;
     }},
};

}  // namespace

// Options are applied as they are met, so of two --baud the last one wins, and after a failure
// options may hold part of the command line. Conflicts that can be written in either order are
// settled after the loop. The program name in argv[0] is skipped.
bool ParseSimOptions(int argc, const char* const* argv, SimOptions& options, std::string& error) {
    bool pty = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        const Option* found = nullptr;
        for (const Option& o : Options) {
            if (arg == o.name || (arg == "-h" && std::string_view(o.name) == "--help")) found = &o;
        }
        if (found == nullptr) {
            error = "unknown option " + std::string(arg);
            return false;
        }
        const char* value = nullptr;
        if (found->argument != nullptr) {
            if (i + 1 >= argc) {
                error = std::string(found->name) + " needs " + found->argument;
                return false;
            }
            // The next word is taken whatever it looks like, so that --value -500 works; by the
            // same rule --link --pty makes --pty the path. Advancing i keeps the word from being
            // read as an option.
            value = argv[++i];
        }
        if (!found->apply(options, value)) {
            // Of the flags, --pty alone can refuse, and only because of --device, so the message
            // for a flag can name that reason.
            error = value != nullptr ? "bad value for " + std::string(found->name) + ": " + value
                                     : std::string(found->name) + " does not go with --device";
            return false;
        }
        if (arg == "--pty") pty = true;
    }
    // Reached with --pty before --device, or with --link on either side of it.
    if (!options.device.empty() && (pty || !options.link.empty())) {
        error = "--device serves a serial device; --pty and --link are for a pseudo-terminal";
        return false;
    }
    if (!options.listen.empty() && (pty || !options.link.empty() || !options.device.empty())) {
        error = "--tcp serves TCP connections; --pty, --link and --device are for a serial line";
        return false;
    }
    // What is given for one instrument needs that instrument.
    const auto listed = [&](uint8_t address) {
        return std::find(options.addresses.begin(), options.addresses.end(), address) !=
               options.addresses.end();
    };
    // Asked after the loop, since --value-at may come before --address. Without --address the list
    // is {1}, so --value-at 1=500 passes and --value-at 5=500 is refused.
    for (const auto& [name, addresses] :
         {std::pair{"--version-at", Keys(options.versionAt)}, std::pair{"--value-at", Keys(options.valueAt)},
          std::pair{"--turnaround-at", Keys(options.turnaroundAt)}}) {
        for (const uint8_t address : addresses) {
            if (!listed(address)) {
                error = std::string(name) + ": no instrument at address " + std::to_string(address) +
                        " (see --address)";
                return false;
            }
        }
    }
    return true;
}

std::vector<std::unique_ptr<Simulator>> MakeInstruments(const SimOptions& options) {
    uint8_t speedIndex = DefaultSpeedIndex;
    for (std::size_t i = 0; i < SpeedTable.size(); ++i) {
        if (SpeedTable[i] == options.baud) speedIndex = static_cast<uint8_t>(i);
    }
    std::vector<std::unique_ptr<Simulator>> instruments;
    for (const uint8_t address : options.addresses) {
        const auto version = options.versionAt.find(address);
        // With --version-at 5=1.80.82 the instrument at 5 is built with that version and the
        // others with options.version. It is given at construction because the memory image is
        // made from it there.
        auto instrument = std::make_unique<Simulator>(
            address, version != options.versionAt.end() ? version->second : options.version, speedIndex);
        const auto value = options.valueAt.find(address);
        // Both branches need one type, hence the explicit optional. An empty options.value is
        // passed on as empty and leaves the live signal running.
        instrument->SetMeasuredValue(value != options.valueAt.end() ? std::optional<int32_t>(value->second)
                                                                    : options.value);
        // A copy for each instrument, so that a turnaround of its own does not reach those built
        // after it.
        Faults faults = options.faults;
        if (const auto turnaround = options.turnaroundAt.find(address);
            turnaround != options.turnaroundAt.end())
            faults.turnaroundMs = turnaround->second;
        instrument->SetFaults(faults);
        instruments.push_back(std::move(instrument));
    }
    return instruments;
}

std::string SimUsage() {
    std::string text =
        "Usage: vok8150-sim [--pty [--link PATH] | --device PATH | --tcp [HOST:]PORT] [options]\n"
        "Plays a ВОК-8150 instrument on a serial line: answers the Modbus RTU requests of the\n"
        "configurator (firmware version, configuration memory, measured value, password, commit,\n"
        "restart) and the calibration service frames, until stopped with Ctrl+C. Given several\n"
        "addresses it plays an instrument at each, as on one RS-485 line; the calibration frames,\n"
        "which carry no address, are answered by the first of them.\n"
#ifdef _WIN32
        "Windows has no pseudo-terminals: give a COM port (--device COM3) or --tcp.\n"
#endif
        "\n"
        "Options:\n";
    for (const Option& o : Options) {
        std::string head = std::string("  ") + o.name;
        if (o.argument != nullptr) head += std::string(" ") + o.argument;
        // The help text starts at column 22. "  --silence MS" has 14 characters and is padded; "
        // --turnaround-at ADDR=MS" has 25, so its help begins on the next line. A head of exactly
        // 22 would leave no gap, so it goes the same way.
        if (head.size() < 22) {
            head.resize(22, ' ');
        } else {
            head += "\n" + std::string(22, ' ');
        }
        text += head;
        // Words wrapped at 80 columns, continuation lines under the first.
        std::size_t column = 22;
        for (std::string_view rest = o.help; !rest.empty();) {
            const std::size_t space = rest.find(' ');
            const std::string_view word = rest.substr(0, space);
            rest = space == std::string_view::npos ? std::string_view() : rest.substr(space + 1);
            // A column above 22 means that a word already stands on this line, so the first word
            // is never wrapped. From column 75 a word of 4 letters and its space end at 80 and
            // fit; one of 5 would end at 81 and moves down.
            if (column > 22 && column + 1 + word.size() > 80) {
                text += "\n" + std::string(22, ' ');
                column = 22;
            } else if (column > 22) {
                text += ' ';
                ++column;
            }
            text += word;
            column += word.size();
        }
        text += "\n";
    }
    text +=
        "\n"
        "Example: three instruments on one line; the one at 5 has an older firmware, the one\n"
        "at 7 is slow to answer:\n"
        "  vok8150-sim --link /tmp/vok-line --address 3,5,7 \\\n"
        "      --version-at 5=1.80.82 --turnaround-at 7=60\n";
    return text;
}

}  // namespace vok::sim
