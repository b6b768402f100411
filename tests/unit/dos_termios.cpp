// The termios values and modem-line actions built for a port, checked without one.

#include "DosSerialTermios.h"

#include <gtest/gtest.h>

namespace {

// Builds serial plans from settings and a made-up set of terminal attributes, then checks flags,
// speeds, control characters, line states and notes without opening a device. Most tests take the
// default settings, change the fields they are about and pass them through plan(). The starting
// attributes are the opposite of raw mode, with echo, line editing, 7 bits and parity on, so a
// flag the builder forgets to clear shows up. Requests that cannot be met are expected as notes,
// which mentions() searches.
termios startingPoint() {
    termios t{};
    t.c_iflag = ICRNL | IXON;
    t.c_oflag = OPOST | ONLCR;
    t.c_lflag = ICANON | ECHO | ISIG;
    t.c_cflag = CS7 | PARENB | HUPCL | CREAD;
    return t;
}

SerialPlan plan(const SerialSettings& settings, bool pty = false) {
    return buildSerialPlan(settings, startingPoint(), pty);
}

// Matches a case-sensitive fragment in any note, so the tests depend on a few words and not on the
// full wording.
bool mentions(const SerialPlan& p, const std::string& word) {
    for (const std::string& note : p.notes)
        if (note.find(word) != std::string::npos)
            return true;
    return false;
}

TEST(DosTermios, DefaultsGiveRaw8N1At9600WithDtrAndRts) {
    SerialPlan p = plan(defaultSerialSettings());
    const termios& t = p.attributes;
    // The size is a field of several bits, so the masked value is compared whole. On Linux CS7 is
    // 0x20 and CS8 is 0x30; testing for a common bit would accept the starting CS7.
    EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(t.c_cflag & (PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS), 0u);
    // CLOCAL is absent from the starting attributes, so the builder has to add it.
    EXPECT_EQ(t.c_cflag & (CREAD | CLOCAL), static_cast<tcflag_t>(CREAD | CLOCAL));
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_EQ(t.c_oflag & OPOST, 0u);
    EXPECT_EQ(t.c_iflag & (ICRNL | IXON | IXOFF | INPCK), 0u);
    // With VMIN and VTIME both 0 a read returns at once with whatever has arrived, even nothing.
    EXPECT_EQ(t.c_cc[VMIN], 0);
    EXPECT_EQ(t.c_cc[VTIME], 0);
    EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B9600));
    EXPECT_EQ(cfgetispeed(&t), static_cast<speed_t>(B9600));
    EXPECT_TRUE(p.setModemLines);
    EXPECT_TRUE(p.lines.dtrOn);
    EXPECT_TRUE(p.lines.rtsOn);
    EXPECT_TRUE(p.notes.empty());
}

TEST(DosTermios, LineControlSetsSizeParityAndStopBits) {
    // Mark and space parity both use CMSPAR; PARODD makes it mark, its absence space. The row
    // without parity also shows that the starting PARENB is cleared.
    struct Case {
        LINECONTROL line;
        tcflag_t expected;
    } cases[] = {
        {{8, LINE_PARITY_EVEN, LINE_STOPBITS_1}, CS8 | PARENB},
        {{8, LINE_PARITY_ODD, LINE_STOPBITS_1}, CS8 | PARENB | PARODD},
        {{7, LINE_PARITY_MARK, LINE_STOPBITS_2}, CS7 | PARENB | PARODD | CMSPAR | CSTOPB},
        {{5, LINE_PARITY_SPACE, LINE_STOPBITS_1}, CS5 | PARENB | CMSPAR},
        {{6, LINE_PARITY_NONE, LINE_STOPBITS_2}, CS6 | CSTOPB},
    };
    for (const Case& c : cases) {
        SerialSettings s = defaultSerialSettings();
        s.line = c.line;
        SerialPlan p = plan(s);
        EXPECT_EQ(p.attributes.c_cflag & (CSIZE | PARENB | PARODD | CMSPAR | CSTOPB), c.expected)
            << int(c.line.bDataBits) << "/" << int(c.line.bParity) << "/" << int(c.line.bStopBits);
    }
}

TEST(DosTermios, EachOfTheSixSpeeds) {
    const struct {
        ULONG rate;
        speed_t speed;
    } cases[] = {{9600, B9600},   {19200, B19200},   {38400, B38400},
                 {57600, B57600}, {115200, B115200}, {230400, B230400}};
    for (const auto& c : cases) {
        SerialSettings s = defaultSerialSettings();
        s.bitRate = c.rate;
        SerialPlan p = plan(s);
        EXPECT_EQ(cfgetospeed(&p.attributes), c.speed) << c.rate;
        EXPECT_EQ(cfgetispeed(&p.attributes), c.speed) << c.rate;
    }
    // 300 and 460800 exist as termios speeds on Linux and are still refused, so what the system
    // supports is not the measure.
    for (ULONG rate : {0u, 300u, 14400u, 28800u, 460800u})
        EXPECT_FALSE(serialSpeedFor(rate, nullptr)) << rate;
}

TEST(DosTermios, DtrAndRtsModes) {
    // Handshake 0x02 and flow 0x80 or 0xC0 switch the lines on but leave a note. Flow 0x80 goes
    // unnoted with handshake 0x09: the added bit 0x08 asks for CTS handshaking, and CRTSCTS on
    // Linux then controls RTS too.
    const struct {
        BYTE handshake;
        BYTE flow;
        bool dtr;
        bool rts;
        bool noted;
    } cases[] = {
        {0x00, 0x00, false, false, false}, {0x01, 0x40, true, true, false},
        {0x02, 0x40, true, true, true},    {0x01, 0x80, true, true, true},
        {0x01, 0xC0, true, true, true},    {0x09, 0x80, true, true, false},
    };
    for (const auto& c : cases) {
        SerialSettings s = defaultSerialSettings();
        s.dcb.fbCtlHndShake = c.handshake;
        s.dcb.fbFlowReplace = c.flow;
        SerialPlan p = plan(s);
        EXPECT_EQ(p.lines.dtrOn, c.dtr) << int(c.handshake) << " " << int(c.flow);
        EXPECT_EQ(p.lines.rtsOn, c.rts) << int(c.handshake) << " " << int(c.flow);
        EXPECT_EQ(!p.notes.empty(), c.noted) << int(c.handshake) << " " << int(c.flow);
    }
}

TEST(DosTermios, CtsOutputHandshakeIsCrtscts) {
    SerialSettings s = defaultSerialSettings();
    s.dcb.fbCtlHndShake = MODE_DTR_CONTROL | MODE_CTS_HANDSHAKE;
    EXPECT_NE(plan(s).attributes.c_cflag & CRTSCTS, 0u);
    s.dcb.fbCtlHndShake = MODE_DTR_CONTROL;
    EXPECT_EQ(plan(s).attributes.c_cflag & CRTSCTS, 0u);
}

TEST(DosTermios, XonXoffFlowControlWithTheBlocksCharacters) {
    SerialSettings s = defaultSerialSettings();
    // Neither is the customary 0x11 or 0x13, so characters left at their defaults would be
    // noticed.
    s.dcb.bXONChar = 0x21;
    s.dcb.bXOFFChar = 0x23;
    // The low two bits select the direction: 0x61 gives IXON, 0x62 IXOFF and 0x63 both. The
    // characters are expected even for 0x60, where flow control is off.
    const struct {
        BYTE flow;
        tcflag_t expected;
    } cases[] = {{0x60, 0}, {0x61, IXON}, {0x62, IXOFF}, {0x63, IXON | IXOFF}};
    for (const auto& c : cases) {
        s.dcb.fbFlowReplace = c.flow;
        SerialPlan p = plan(s);
        EXPECT_EQ(p.attributes.c_iflag & (IXON | IXOFF | IXANY), c.expected) << int(c.flow);
        EXPECT_EQ(p.attributes.c_cc[VSTART], 0x21);
        EXPECT_EQ(p.attributes.c_cc[VSTOP], 0x23);
    }
}

TEST(DosTermios, FieldsWithoutLinuxEquivalentAreAcceptedAndNoted) {
    SerialSettings s = defaultSerialSettings();
    s.dcb.fbCtlHndShake = 0x7A; // DTR handshaking, CTS, DSR, DCD, DSR sensitivity
    s.dcb.fbFlowReplace = 0xE3;
    s.dcb.fbTimeout = 0xD2;
    SerialPlan p = plan(s);
    // Bits that can only be noted do not cancel the one that can be applied: CTS handshaking, 0x08
    // within 0x7A, still sets CRTSCTS.
    EXPECT_NE(p.attributes.c_cflag & CRTSCTS, 0u);
    EXPECT_TRUE(mentions(p, "DSR output"));
    EXPECT_TRUE(mentions(p, "DCD"));
    EXPECT_TRUE(mentions(p, "DSR input"));
    EXPECT_TRUE(mentions(p, "DTR input"));
    EXPECT_TRUE(mentions(p, "toggling"));
    EXPECT_TRUE(mentions(p, "buffering"));
}

TEST(DosTermios, PseudoTerminalLeavesParityAndModemLinesAloneAndSaysSo) {
    SerialSettings s = defaultSerialSettings();
    s.line = LINECONTROL{7, LINE_PARITY_EVEN, LINE_STOPBITS_1};
    SerialPlan p = plan(s, true);
    // Seven bits with even parity were requested and were also in the starting attributes, yet the
    // result is 8 bits without parity: both are overridden, not left as found.
    EXPECT_EQ(p.attributes.c_cflag & (CSIZE | PARENB), static_cast<tcflag_t>(CS8));
    EXPECT_FALSE(p.setModemLines);
    EXPECT_TRUE(mentions(p, "even parity"));
    EXPECT_TRUE(mentions(p, "7 data bits"));
    EXPECT_TRUE(mentions(p, "modem lines"));
}

TEST(DosTermios, LineControlRange) {
    // This row and the next touch both ends of each range: data bits 5 to 8, parity 0 to 4, stop
    // bits 0 to 2. Each refused row moves one field a single step outside.
    EXPECT_TRUE(lineControlValid({8, 0, 0}));
    EXPECT_TRUE(lineControlValid({5, 4, 2}));
    EXPECT_FALSE(lineControlValid({4, 0, 0}));
    EXPECT_FALSE(lineControlValid({9, 0, 0}));
    EXPECT_FALSE(lineControlValid({8, 5, 0}));
    EXPECT_FALSE(lineControlValid({8, 0, 3}));
}

} // namespace
