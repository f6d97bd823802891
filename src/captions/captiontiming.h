#pragma once

// Pauses of the caption commands, in milliseconds as the machines expect
// them (slept through timing::sleepMs, so tests may scale them).
namespace captiontiming {

inline constexpr int kScrollPiecePauseMs = 20; // after each of the first two writes of 0x22
inline constexpr int kStaticHeaderPauseMs = 5; // after the header of 0x23
inline constexpr int kAutoCloseLeadMs = 100;   // after a text send, before 0x24 is built
inline constexpr int kAutoClosePauseMs = 20;   // before the port is opened for 0x24
inline constexpr int kScrollParamsPauseMs = 5; // between the two writes of 0x20

inline constexpr int kSendDoneNoticeMs = 2000; // "操作完成" after a text send
inline constexpr int kShortNoticeMs = 1000;    // "设置完成！" and the video source's "操作完成"

} // namespace captiontiming
