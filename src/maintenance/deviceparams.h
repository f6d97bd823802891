#pragma once

#include <functional>
#include <optional>

#include <QByteArray>
#include <QString>

class Operator;
class SerialLink;
class SettingsFolder;

// The machine's line speed and identity: the read-out of rate, address and
// version (entry ⒋), at address 255 whatever the addressing mode. The rate
// change it ends with is in devicewrites.h.
namespace deviceparams {
inline constexpr int kProbeReplyMs = 300;     // silence after which a rate counts as silent
inline constexpr int kAfterRateChangeMs = 25; // before the address is shown, and after reopening
inline constexpr int kNoAnswerPauseMs = 100;  // before giving up
inline constexpr int kVersionReplyMs = 300;
} // namespace deviceparams

// "015", "05", "120": one "0" in front of a version of 99 or less.
QString VersionText(int version);
// The message after a successful read-out.
QString ParametersFoundText(int version, int rateIndex, const QString& addressText);

struct ParametersProbe {
    bool portListClosed = false; // the port list shows "关闭"
    QString appTitle;            // the title of the early-version message
    // Called on the operation's thread as soon as the rate is taken over and
    // the address is known, so the window shows them before the final message.
    std::function<void(int rateIndex)> rateTaken;
    std::function<void(int address)> addressRead;
    // Called on the operation's thread once the probe has its outcome, before
    // the final message: the window hides its small dialog form.
    std::function<void()> outcomeReady;
};

struct ParametersFound {
    int rateIndex = -1;
    int address = -1;
    std::optional<int> version;       // nullopt: the machine did not answer ReadVersion
    bool versionUnrecognised = false; // the version's two asks did not agree ("应答无法识别")
};

// A ReadAddress answer a machine can give: one byte, an address 0..254.
bool IsMachineAddress(const QByteArray& reply);

// ReadDeviceParameters: the question, then ReadAddress at 1200..115200 until
// one machine answers (asked twice at that rate: the same address both
// times, each answer followed by silence; anything else is noise, and when
// only noise answered the operation ends with "应答无法识别" and what came,
// nothing changed or saved); that rate goes through ChangeBaudRate, then
// ReadVersion and the final message. nullopt when nothing answered (the line
// settings are back as they were), on "关闭", a No, or a port that would not
// open at one of the rates (reported once; the probe stops there). On a line
// that keeps its own rate only that rate is asked, and no rate is sent.
std::optional<ParametersFound> ReadDeviceParameters(SerialLink& link, Operator& op, const SettingsFolder& folder,
                                                    const ParametersProbe& in);
