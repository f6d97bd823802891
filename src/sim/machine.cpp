/*
 * Simulates one caption machine. handle() turns each command into changes to MachineState and
 * builds the reply as timed pieces. tick() lets the timed closes fall due on the same clock that
 * handle() receives. applyFault() then bends a built reply according to the test faults. Restart,
 * display codes, scroll parameters, static captions and picture messages each have a helper that
 * writes the shared state, and the diagnostic and caption reads render that state back into bytes.
 */
#include "sim/machine.h"

#include "link/baudrates.h"
#include "protocol/framelayouts.h"

namespace {

using protocol::Command;

// 4096 bytes of the machine's memory for the caption data read: the
// scrolling text as stored, then empty memory.
QByteArray captionMemory(const MachineState& s)
{
    // Text beyond 4096 bytes is cut off and shorter text is padded with 0xFF, so the result is
    // exactly 4096 bytes.
    QByteArray mem = s.scrollText.left(4096);
    mem.append(QByteArray(4096 - mem.size(), '\xFF'));
    return mem;
}

// Diagnostic read-outs. Their meaning is the machine's own; these carry the
// identity and the line so that a person can recognise them.
QByteArray diagnostic(const MachineState& s, int selector)
{
    switch (selector) {
    case 0: {
        QByteArray b(11, '\0');
        b[0] = char(s.address);
        b[1] = char(s.version);
        b[2] = char(baudrates::indexOf(s.baud));
        b[3] = char(s.displayItems);
        b[4] = char(s.videoSource);
        b[5] = char(s.captionsOn ? 1 : 0);
        b[6] = char(s.scrollFontSize);
        // The scroll text length goes high byte first: 300 bytes gives 0x01 0x2C.
        b[7] = char(s.scrollText.size() >> 8);
        b[8] = char(s.scrollText.size() & 0xFF);
        // Only the low byte of the restart count is sent, so 257 restarts read as 1.
        b[9] = char(s.restarts & 0xFF);
        b[10] = char(s.fontBlocks.size());
        return b;
    }
    case 1: {
        QByteArray b(6, '\0');
        b[0] = char(s.address);
        b[1] = char(s.version);
        b[2] = char(baudrates::indexOf(s.baud));
        b[3] = char(s.logo.widthBytes);
        b[4] = char(s.logo.height >> 8);
        b[5] = char(s.logo.height & 0xFF);
        return b;
    }
    case 2: return captionMemory(s);
    case 3: {
        QByteArray b = s.powerOnScrollText.left(4096);
        b.append(QByteArray(4096 - b.size(), '\xFF'));
        return b;
    }
    case 4: return QByteArray(1, char(s.displayItems));
    // An unknown selector gives empty bytes, which handle() turns into no reply at all.
    default: return {};
    }
}

} // namespace

Machine::Machine(quint8 address, int baud, quint8 version)
{
    m_state.address = address;
    m_state.baud = baud;
    m_state.version = version;
}

Reply Machine::handle(const DecodedFrame& f, qint64 nowMs)
{
    MachineState& s = m_state;
    const QByteArray& p = f.payload;
    switch (f.command()) {
    case Command::ReadVersion: return {{0, QByteArray(1, char(s.version))}};
    case Command::WriteAddress:
        if (f.at(5) <= 254)
            s.address = f.at(5);
        return {};
    case Command::ReadAddress: return {{0, QByteArray(1, char(s.address))}};
    case Command::DisplayItems: displayCode(f.at(4), f.at(5)); return {};
    case Command::VideoSource:
        // Byte 4 from 0 to 8 chooses the video source; 9 and 10 instead switch the outline off and
        // on and leave the source unchanged.
        if (f.at(4) <= 8)
            s.videoSource = f.at(4);
        else if (f.at(4) == 9 || f.at(4) == 10)
            s.outline = f.at(4) == 10;
        return {};
    case Command::DeviceControl:
        if (f.at(4) == 5) {
            restart();
        } else if (f.at(4) == 6) {
            s.powerOnScrollText.clear();
            s.powerOnStatic = StaticCaption{};
        }
        return {};
    case Command::SetBaudRate:
        // The rate changes only with the 0x77 marker and an index inside the rate table.
        if (f.at(4) == 0x77 && f.at(5) < baudrates::kCount)
            s.baud = baudrates::rate(f.at(5));
        return {};
    case Command::CaptionSwitch: s.captionsOn = f.at(4) != 0; return {};
    case Command::CaptionDataRead: return {{0, captionMemory(s)}};
    case Command::ScrollParameters: scrollParameters(p); return {};
    case Command::ScrollText: {
        // The text follows three header bytes of the payload. Byte 5 equal to 1 appends it; any
        // other value replaces the text and takes the font size from payload byte 0.
        const QByteArray text = p.mid(3);
        if (f.at(5) == 1) {
            s.scrollText += text;
        } else {
            s.scrollText = text;
            s.scrollFontSize = static_cast<quint8>(p.at(0));
        }
        // New scroll text drops any shown picture message, sets the scroll bit and cancels a
        // pending auto-close.
        s.shownMessageSlot = -1;
        s.displayItems |= 1;
        s.autoCloseAtMs = -1;
        return {};
    }
    case Command::StaticText: staticText(f, nowMs); return {};
    case Command::AutoClose:
        s.autoCloseSeconds = f.word(5);
        s.autoCloseScrolling = f.at(7) == 1;
        // A close of 10 s at nowMs 5000 falls due at 15000; zero seconds means no timed close.
        s.autoCloseAtMs = s.autoCloseSeconds > 0 ? nowMs + qint64(s.autoCloseSeconds) * 1000 : -1;
        return {};
    case Command::GlyphWrite: s.glyphs[f.word(4)] = p; return {};
    case Command::PowerOnScroll:
        // Payload: FE 00, the text length, the text.
        s.powerOnScrollText = p.size() >= 4 ? p.mid(4, (quint8(p.at(2)) << 8) | quint8(p.at(3))) : QByteArray();
        s.powerOnScrollFontSize = f.at(5);
        return {};
    case Command::PictureMessage: pictureMessage(f); return {};
    case Command::ReadStatus: {
        Reply r{{0, statusHeader()}, {kSecondPartGapMs, statusBody()}};
        return r;
    }
    case Command::StaticPicture: staticPicture(f, nowMs); return {};
    case Command::DiagnosticRead: {
        const QByteArray d = diagnostic(s, f.at(4));
        return d.isEmpty() ? Reply{} : Reply{{0, d}};
    }
    case Command::StaticPictureDisplay: pictureDisplay(f); return {};
    case Command::FontDownloadStart:
        // The static caption query shares its command with the font download start. Its reply is
        // split after 4 bytes, the rest follows after the gap, and the download state is left
        // alone.
        if (f.at(4) == protocol::kStaticCaptionQuery) {
            const QByteArray info = staticCaptionInfo();
            Reply r{{0, info.left(4)}};
            if (info.size() > 4)
                r.append({kSecondPartGapMs, info.mid(4)});
            return r;
        }
        s.fontDownloadReady = true;
        s.fontBlocks.clear();
        return {{m_fontReadyMs, QByteArray(1, '\x55')}};
    case Command::FontBlock:
        // Blocks that arrive before the start command, or with an index above 50, are answered
        // with 0x00 and not stored.
        if (!s.fontDownloadReady || f.at(4) > 50)
            return {{m_fontBlockMs, QByteArray(1, '\0')}};
        s.fontBlocks[f.at(4)] = p;
        return {{m_fontBlockMs, QByteArray(1, '\x55')}};
    default: return {};
    }
}

bool Machine::tick(qint64 nowMs)
{
    MachineState& s = m_state;
    bool changed = false;
    if (s.autoCloseAtMs >= 0 && nowMs >= s.autoCloseAtMs) {
        // A scrolling close clears bit 0, otherwise bit 1: with displayItems 7 a scroll close
        // leaves 6.
        s.displayItems &= s.autoCloseScrolling ? ~1 : ~2;
        s.autoCloseAtMs = -1;
        changed = true;
    }
    if (s.staticCloseAtMs >= 0 && nowMs >= s.staticCloseAtMs) {
        s.displayItems &= ~2;
        s.staticCloseAtMs = -1;
        changed = true;
    }
    return changed;
}

void Machine::restart()
{
    MachineState& s = m_state;
    ++s.restarts;
    // A restart returns the visible captions and display bits to their power-on copies and cancels
    // both timers; glyphs, messages, logo and scroll settings stay.
    s.scrollText = s.powerOnScrollText;
    s.scrollFontSize = s.powerOnScrollFontSize;
    s.staticCaption = s.powerOnStatic;
    s.displayItems = s.powerOnDisplayItems;
    s.shownMessageSlot = -1;
    s.captionsOn = true;
    s.autoCloseAtMs = -1;
    s.staticCloseAtMs = -1;
}

void Machine::displayCode(quint8 save, quint8 code)
{
    MachineState& s = m_state;
    // Codes 0..7 set all three display bits at once; 5, for example, shows scrolling and the logo
    // without the static caption. A non-zero save also makes the code the power-on value.
    if (code <= 7) {
        s.displayItems = code;
        if (save)
            s.powerOnDisplayItems = code;
        return;
    }
    switch (code) {
    case 8: s.scroll.intermission = false; break;
    case 9:
        s.displayItems &= ~1;
        s.scroll.intermission = false;
        break;
    case 10: s.scroll.intermission = true; break;
    case 12: s.displayItems &= ~2; break;
    case 13: s.displayItems |= 2; break;
    case 14: s.displayItems &= ~4; break;
    case 15: s.displayItems |= 4; break;
    case 16: s.displayItems |= 1; break;
    case 17: s.scroll.countCode = 26; break;
    default: break; // 11 and anything else: ignored
    }
}

void Machine::scrollParameters(const QByteArray& p)
{
    // Payloads shorter than 13 bytes are ignored entirely rather than applied in part.
    if (p.size() < 13)
        return;
    auto b = [&](int i) { return static_cast<quint8>(p.at(i)); };
    ScrollSettings& c = m_state.scroll;
    c.countCode = b(0);
    c.verticalPosition = b(1) * 256 + b(2);
    c.brightness = b(3);
    c.barEffect = b(4);
    c.barAbove = b(5);
    c.barBelow = b(6);
    c.speed = b(7);
    c.horizontalOffset = b(8);
    c.pauseSeconds = b(11) * 256 + b(12);
    // Byte 9 gives the video source in its low nibble; byte 10 gives the fallback from its bits
    // above bit 0.
    m_state.videoSource = b(9) & 0x0F;
    m_state.noVideoFallback = b(10) >> 1;
}

void Machine::staticText(const DecodedFrame& f, qint64 nowMs)
{
    MachineState& s = m_state;
    StaticCaption c;
    c.kind = StaticCaption::Kind::Text;
    c.text.fontSize = f.at(5);
    c.text.lineSpacing = f.at(6);
    c.text.place.horizontalOffset = f.at(7);
    c.text.place.verticalPosition = f.word(8);
    c.text.place.look = f.at(10);
    c.text.code = f.payload;
    s.staticCaption = c;
    // Byte 13 equal to 1 also makes this text the static caption that a restart brings back.
    if (f.at(13) == 1)
        s.powerOnStatic = c;
    s.displayItems |= 2;
    const int closeAfter = f.word(14);
    s.staticCloseAtMs = closeAfter > 0 ? nowMs + qint64(closeAfter) * 1000 : -1;
}

void Machine::staticPicture(const DecodedFrame& f, qint64 nowMs)
{
    MachineState& s = m_state;
    const protocol::StaticPictureHeader header = protocol::StaticPictureHeader::read(f);
    PictureContent pic;
    pic.widthBytes = header.widthBytes;
    pic.height = header.height;
    pic.place.horizontalOffset = header.offset;
    pic.place.verticalPosition = header.position;
    pic.place.look = header.look;
    pic.displaySeconds = header.seconds;
    pic.rows = f.payload;
    // Kind 0 replaces the logo; kind 2 replaces both the power-on and the current static picture;
    // any other kind replaces only the current one, with its own display time.
    switch (header.kind) {
    case 0:
        // A new logo is written to the machine's permanent memory, after
        // which it starts again and loses what it showed for the moment.
        s.logo = pic;
        restart();
        // The logo bit is set after restart(), because restart() overwrites displayItems with the
        // power-on value.
        s.displayItems |= 4;
        break;
    case 2: {
        StaticCaption c;
        c.kind = StaticCaption::Kind::Picture;
        c.picture = pic;
        s.powerOnStatic = c;
        s.staticCaption = c;
        s.displayItems |= 2;
        break;
    }
    default: {
        StaticCaption c;
        c.kind = StaticCaption::Kind::Picture;
        c.picture = pic;
        s.staticCaption = c;
        s.displayItems |= 2;
        s.staticCloseAtMs = pic.displaySeconds > 0 ? nowMs + qint64(pic.displaySeconds) * 1000 : -1;
        break;
    }
    }
}

void Machine::pictureDisplay(const DecodedFrame& f)
{
    MachineState& s = m_state;
    Placement place;
    place.horizontalOffset = f.at(4);
    place.verticalPosition = f.word(5);
    place.look = f.at(7);
    switch (f.at(8)) {
    case 0: s.logo.place = place; break;
    case 2:
        if (s.powerOnStatic.kind == StaticCaption::Kind::Picture)
            s.powerOnStatic.picture.place = place;
        // Kind 2 moves both the power-on and the current static picture; other kinds move only the
        // current one, and only when it is a picture.
        [[fallthrough]];
    default:
        if (s.staticCaption.kind == StaticCaption::Kind::Picture)
            s.staticCaption.picture.place = place;
        break;
    }
}

void Machine::pictureMessage(const DecodedFrame& f)
{
    MachineState& s = m_state;
    const protocol::PictureMessageHeader header = protocol::PictureMessageHeader::read(f);
    const quint8 size = header.size == protocol::PictureMessageHeader::kSmall ? 1 : 0;
    const int slot = header.slot;
    // Slots 30 and above are outside the 30-entry arrays and are ignored.
    if (slot >= 30)
        return;
    MessageSlot m;
    m.cells = header.cells;
    m.data = f.payload.left(header.cellBytes());
    (size == 1 ? s.smallMessages : s.largeMessages)[size_t(slot)] = m;
    if (header.show == 1) {
        s.shownMessageSlot = slot;
        s.shownMessageSize = size;
        s.displayItems |= 1;
    }
}

Reply Machine::applyFault(const DecodedFrame& frame, Reply reply)
{
    const Fault* found = FindFault(m_faults, frame);
    if (!found)
        return reply;
    // The fault is copied and its index taken first, because removeAt below would invalidate
    // found.
    const Fault fault = *found;
    const qsizetype index = found - m_faults.constData();
    // Only an answer of its own reaches a command that has none.
    if (reply.isEmpty() && fault.kind != Fault::Kind::Reply)
        return reply;
    switch (fault.kind) {
    case Fault::Kind::NoAnswer: reply.clear(); break;
    case Fault::Kind::WrongByte:
        // The first byte is incremented modulo 256, so 0xFF becomes 0x00.
        if (!reply.first().bytes.isEmpty())
            reply.first().bytes[0] = char(quint8(reply.first().bytes.at(0)) + 1);
        break;
    case Fault::Kind::Late: reply.first().delayMs += fault.lateMs; break;
    case Fault::Kind::ExtraBytes: reply.last().bytes += fault.extra; break;
    case Fault::Kind::Reply: reply = {{0, fault.extra}}; break;
    case Fault::Kind::Short: {
        int left = fault.count;
        Reply kept;
        // Keeps count bytes across the pieces in order: count 5 over pieces of 3 and 4 bytes keeps
        // 3 and then 2, and later pieces are dropped.
        for (ReplyPiece piece : reply) {
            if (left <= 0)
                break;
            piece.bytes = piece.bytes.left(left);
            left -= int(piece.bytes.size());
            kept.append(piece);
        }
        reply = kept;
        break;
    }
    case Fault::Kind::None: break;
    }
    // A once fault is removed only after it reached a reply; a frame without a reply that it left
    // alone keeps it in the list.
    if (fault.once)
        m_faults.removeAt(index);
    return reply;
}
