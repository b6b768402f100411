#pragma once
// What a serial device's settings mean for termios and the modem lines, as pure functions, so the
// values built for a real port can be checked without one. Kept apart from Dos.h so that
// <termios.h> and its many macros reach only the files that want them.

#include "DosDevice.h"

#include <string>
#include <termios.h>
#include <vector>

// Everything the device controls have set on one handle.
struct SerialSettings {
    DCBINFO dcb;
    LINECONTROL line;
    ULONG bitRate;
};

// The settings a port has before any device control: 8N1 at 9600, DTR and RTS on, no
// handshaking, normal read time-out processing, 60-second time-outs, XON 0x11, XOFF 0x13.
SerialSettings defaultSerialSettings();

// The six bit rates offered; true and the speed_t for one of them.
bool serialSpeedFor(ULONG bitRate, speed_t* speed);

// Whether the line control values are in range (data bits 5..8, parity 0..4, stop bits 0..2).
bool lineControlValid(const LINECONTROL& line);

// The modem-line actions on a real port.
struct ModemLines {
    bool dtrOn;
    bool rtsOn;
};

// What applying the settings to a port amounts to.
struct SerialPlan {
    termios attributes; // raw, CREAD|CLOCAL, VMIN 0, VTIME 0, the size, parity, stop bits,
                        // speed, CRTSCTS, IXON/IXOFF with the DCB's XON/XOFF characters
    ModemLines lines;   // DTR and RTS to set on a real port
    bool setModemLines; // false on a pseudo-terminal
    std::vector<std::string> notes; // accepted but not applied, for the diagnostic sink
};

// Builds the plan from the settings, starting from `current` (the device's attributes as read).
// On a pseudo-terminal (`pseudoTerminal`) parity and sizes other than 8 bits stay off and the
// modem lines are left alone; each is reported in notes instead. The settings must be valid
// (lineControlValid, serialSpeedFor). Pure.
SerialPlan buildSerialPlan(const SerialSettings& settings, const termios& current,
                           bool pseudoTerminal);
