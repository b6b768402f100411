/*
 * Turns a serial handle's settings into termios attributes, wanted DTR and RTS states and a list
 * of notes, without touching a device. buildSerialPlan takes the attributes already read, strips
 * them to raw mode, then adds size, parity, stop bits, speed and flow control. A request that
 * Linux or a pseudo-terminal cannot honour becomes a note, not an error. Values should pass
 * lineControlValid and serialSpeedFor first, because the builder replaces bad ones with defaults
 * and reports nothing.
 */
#include "DosSerialTermios.h"

SerialSettings defaultSerialSettings() {
    SerialSettings settings{};
    // Time-outs count hundredths of a second: 6000 is 60 seconds.
    settings.dcb.usWriteTimeout = 6000;
    settings.dcb.usReadTimeout = 6000;
    settings.dcb.fbCtlHndShake = MODE_DTR_CONTROL;
    settings.dcb.fbFlowReplace = MODE_RTS_CONTROL;
    settings.dcb.fbTimeout = MODE_READ_TIMEOUT;
    settings.dcb.bXONChar = 0x11;
    settings.dcb.bXOFFChar = 0x13;
    settings.line = LINECONTROL{8, LINE_PARITY_NONE, LINE_STOPBITS_1};
    settings.bitRate = 9600;
    return settings;
}

// A null speed makes this a plain validity check. For a rate outside the table *speed is left
// untouched, which buildSerialPlan relies on for its fallback.
bool serialSpeedFor(ULONG bitRate, speed_t* speed) {
    static const struct {
        ULONG bitRate;
        speed_t speed;
    } speeds[] = {{9600, B9600},   {19200, B19200},   {38400, B38400},
                  {57600, B57600}, {115200, B115200}, {230400, B230400}};
    for (const auto& entry : speeds) {
        if (entry.bitRate == bitRate) {
            if (speed)
                *speed = entry.speed;
            return true;
        }
    }
    return false;
}

// Parity and stop bits need just an upper bound, as a BYTE cannot be negative.
bool lineControlValid(const LINECONTROL& line) {
    return line.bDataBits >= 5 && line.bDataBits <= 8 && line.bParity <= LINE_PARITY_SPACE &&
           line.bStopBits <= LINE_STOPBITS_2;
}

namespace {

tcflag_t sizeFlag(BYTE dataBits) {
    switch (dataBits) {
    case 5:
        return CS5;
    case 6:
        return CS6;
    case 7:
        return CS7;
    default:
        return CS8;
    }
}

// CMSPAR makes the parity bit constant: with PARODD it is always 1 (mark), without it always 0
// (space).
tcflag_t parityFlags(BYTE parity) {
    switch (parity) {
    case LINE_PARITY_ODD:
        return PARENB | PARODD;
    case LINE_PARITY_EVEN:
        return PARENB;
    case LINE_PARITY_MARK:
        return PARENB | PARODD | CMSPAR;
    case LINE_PARITY_SPACE:
        return PARENB | CMSPAR;
    default:
        return 0;
    }
}

const char* parityName(BYTE parity) {
    // Indexed by the parity value, so the order must follow the LINE_PARITY_* numbers.
    static const char* const names[] = {"no", "odd", "even", "mark", "space"};
    return parity <= LINE_PARITY_SPACE ? names[parity] : "unknown";
}

} // namespace

SerialPlan buildSerialPlan(const SerialSettings& settings, const termios& current,
                           bool pseudoTerminal) {
    SerialPlan plan{};
    plan.attributes = current;
    termios& t = plan.attributes;
    cfmakeraw(&t);
    // cfmakeraw leaves several of these flags as it found them, such as IXOFF and INPCK; without
    // this, a previous user's settings would leak into the plan.
    t.c_iflag &= ~(IXON | IXOFF | IXANY | INPCK | IGNPAR | PARMRK);
    // CSIZE has to go because cfmakeraw sets CS8, which has every size bit on: adding CS7 to it
    // would still read as CS8.
    t.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
    // CREAD turns the receiver on; CLOCAL ignores the carrier line, so a missing carrier does not
    // hold up the port.
    t.c_cflag |= CREAD | CLOCAL;
    // With VMIN and VTIME both 0 a read returns at once with whatever has arrived, so waiting is
    // left to the DCB time-outs and not to the driver.
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;

    const LINECONTROL& line = settings.line;
    if (pseudoTerminal && line.bDataBits != 8) {
        plan.notes.push_back("...pseudo-terminal: " + std::to_string(line.bDataBits) +
                             " data bits accepted, not applied (no line)");
        t.c_cflag |= CS8;
    } else {
        t.c_cflag |= sizeFlag(line.bDataBits);
    }
    if (pseudoTerminal && line.bParity != LINE_PARITY_NONE)
        plan.notes.push_back(std::string("...pseudo-terminal: ") + parityName(line.bParity) +
                             " parity accepted, not applied (no line)");
    else
        t.c_cflag |= parityFlags(line.bParity);
    // Both 1.5 and 2 stop bits set CSTOPB; the former also gets a note.
    if (line.bStopBits != LINE_STOPBITS_1)
        t.c_cflag |= CSTOPB;
    if (line.bStopBits == LINE_STOPBITS_15)
        plan.notes.push_back("...1.5 stop bits have no Linux equivalent: 2 stop bits used");

    // Stays in force when the rate is not in the table.
    speed_t speed = B9600;
    serialSpeedFor(settings.bitRate, &speed);
    cfsetispeed(&t, speed);
    cfsetospeed(&t, speed);

    const BYTE handshake = settings.dcb.fbCtlHndShake;
    const BYTE flow = settings.dcb.fbFlowReplace;
    const bool ctsHandshake = (handshake & MODE_CTS_HANDSHAKE) != 0;
    if (ctsHandshake)
        t.c_cflag |= CRTSCTS;
    if (handshake & MODE_DSR_HANDSHAKE)
        plan.notes.push_back("...DSR output handshaking has no Linux equivalent: not applied");
    if (handshake & MODE_DCD_HANDSHAKE)
        plan.notes.push_back("...DCD output handshaking has no Linux equivalent: not applied");
    if (handshake & MODE_DSR_SENSITIVITY)
        plan.notes.push_back("...DSR input sensitivity has no Linux equivalent: not applied");

    switch (handshake & MODE_DTR_MASK) {
    case 0:
        plan.lines.dtrOn = false;
        break;
    case MODE_DTR_CONTROL:
        plan.lines.dtrOn = true;
        break;
    // Every DTR setting other than off and plain on ends here, with the line held on.
    default:
        plan.lines.dtrOn = true;
        plan.notes.push_back("...DTR input handshaking has no Linux equivalent: DTR held on");
        break;
    }

    if (flow & MODE_AUTO_TRANSMIT)
        t.c_iflag |= IXON;
    if (flow & MODE_AUTO_RECEIVE)
        t.c_iflag |= IXOFF;
    // Stored even when IXON and IXOFF are both off; the driver then does not act on them.
    t.c_cc[VSTART] = static_cast<cc_t>(settings.dcb.bXONChar);
    t.c_cc[VSTOP] = static_cast<cc_t>(settings.dcb.bXOFFChar);
    if (flow & (MODE_ERROR_CHAR | MODE_NULL_STRIPPING | MODE_BREAK_CHAR))
        plan.notes.push_back("...error/break replacement and null stripping have no Linux "
                             "equivalent: not applied");

    switch (flow & MODE_RTS_MASK) {
    case 0:
        plan.lines.rtsOn = false;
        if (ctsHandshake)
            plan.notes.push_back("...RTS off with CTS handshaking: the driver drives RTS");
        break;
    case MODE_RTS_CONTROL:
        plan.lines.rtsOn = true;
        break;
    // CRTSCTS switches RTS input and CTS output handshaking together. With CTS requested it is
    // already set, so nothing needs noting; without it RTS is merely held on.
    case MODE_RTS_HANDSHAKE:
        plan.lines.rtsOn = true;
        if (!ctsHandshake)
            plan.notes.push_back("...RTS input handshaking works only together with CTS "
                                 "handshaking on Linux: RTS held on");
        break;
    default:
        plan.lines.rtsOn = true;
        plan.notes.push_back("...RTS toggling on transmit has no Linux equivalent: RTS held on");
        break;
    }

    if (settings.dcb.fbTimeout & ~(MODE_NO_WRITE_TIMEOUT | MODE_READ_TIMEOUT_MASK))
        plan.notes.push_back("...hardware buffering is the driver's own: buffering bits accepted, "
                             "not applied");

    // On a pseudo-terminal plan.lines still holds the requested states, but just for the note
    // below.
    plan.setModemLines = !pseudoTerminal;
    if (pseudoTerminal) {
        plan.notes.push_back(std::string("...pseudo-terminal: DTR ") +
                             (plan.lines.dtrOn ? "on" : "off") + " and RTS " +
                             (plan.lines.rtsOn ? "on" : "off") +
                             " accepted, not applied (no modem lines)");
        if (ctsHandshake)
            plan.notes.push_back("...pseudo-terminal: CTS handshaking has no line to act on");
    }
    return plan;
}
