// The receiver setup windows of one link, created together, and the main
// menu's "request, then show" actions for them.
#pragma once
#include <memory>

class QWidget;
class ZelkLink;
class TForm_RcvrConf;
class TForm_Outputs;
class TForm_Survey;
class TForm_Position;
class TForm_Packets;
class TForm_Disc;
class TForm_DacVoltage;

class SetupWindows {
public:
    SetupWindows(ZelkLink& link, bool developerMode, QWidget* parent = nullptr);
    ~SetupWindows();

    TForm_RcvrConf* rcvrConf() const { return m_rcvrConf; }
    TForm_Outputs* outputs() const { return m_outputs; }
    TForm_Survey* survey() const { return m_survey; }
    TForm_Position* position() const { return m_position; }
    TForm_Packets* packets() const { return m_packets; }
    TForm_Disc* disc() const { return m_disc; }
    TForm_DacVoltage* dacVoltage() const { return m_dacVoltage; }

    // The menu actions: send the window's requests, then show it.
    void showReceiverConfig();   // "GPS &Receiver..."
    void showTimingOutputs();    // "&Timing Outputs..."
    void showSelfSurvey();       // "&Self-Survey..."
    void showPosition();         // "&Position..." (no request)
    void showPacketMasks();      // "Packet &Masks and Options..."
    void showDisciplining();     // "&Disciplining..."
    void showControlVoltage();   // "&Oscillator Control Voltage..." (no request)

private:
    ZelkLink& m_link;
    TForm_RcvrConf* m_rcvrConf;
    TForm_Outputs* m_outputs;
    TForm_Survey* m_survey;
    TForm_Position* m_position;
    TForm_Packets* m_packets;
    TForm_Disc* m_disc;
    TForm_DacVoltage* m_dacVoltage;
};
