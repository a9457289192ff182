#pragma once

#include "ErgebnisMeldungRules.h"

#include <QString>
#include <QVariant>

#include <optional>

class Connection;
class TdmCheck;

// Creating the result report of a match and the rules a shooter row passes before it is stored.
// No widgets: the entry window shows, asks and calls these; the rule checks of a row run in
// interactive mode and show their own messages and dialogs through the check module.
namespace ErgebnisRules {

// The header of a stored report; a report that is gone gives a header of key 0.
MeldungKopf LeseMeldungKopf(Connection &connection, int ergebnisHeaderId);

// A shooter row as it is about to be stored.
struct ErgebnisZeile {
    QVariant ergebnismeldungId; // the row's key; a new row has its key drawn already
    int ergebnisHeaderId = 0;
    int passId = 0;
    int tempPassNr = 0;
    QString schuetze;
    QString ak = QStringLiteral("N"), st = QStringLiteral("N"), mw = QStringLiteral("J");
    double ringe = 0.0;
    QString ergebnistyp; // "H" or "G"
    QVariant heimMannschaftId, gastMannschaftId;
};

// Whether a row may be stored. A refused row carries why (grund) and, unless the rule checks
// already showed their own message or dialog, the notice the user is to read (hinweis).
struct ZeilenEntscheid {
    bool angenommen = true;
    QString hinweis;
    QString grund;
};

// The rules before a row of the home (heim) or guest side is stored: the pass follows the pass
// number typed, a shooter out of competition never counts for the team, the row carries only
// its own side's team, rings are whole without tenth-ring scoring, and the rule checks pass
// (interactively: the first failure shows itself; a violation taken over anyway passes). The
// row's values are completed in place, also when it is refused. Without a check module the
// rule checks are left out.
ZeilenEntscheid ZeileVorDemSpeichern(Connection &connection, TdmCheck *check, const MeldungKopf &kopf, bool heim,
                                     bool zentelwertung, ErgebnisZeile &zeile);

// The match whose report is created, as the entry chose it.
struct NeueMeldung {
    int saisonId = 0;
    int wettkampfId = 0;
    int ligenId = 0;
    int ligaGruppeId = 0;
    int heimMannschaftId = 0;
    int gastMannschaftId = 0;
    int durchgangNr = 0;
    QVariant wettkampftag;
};

// The pre-fill ended at a row the rules refused: its side, the row as refused (to be corrected
// and stored by the user) and the decision.
struct VorbelegungsStopp {
    bool heim = true;
    ErgebnisZeile zeile;
    ZeilenEntscheid entscheid;
};

struct MeldungAngelegt {
    int ergebnisHeaderId = 0; // 0: the match has a report already, nothing was written
    std::optional<VorbelegungsStopp> stopp;
};

// "Einfügen": creates the report of a match (typed in, not verified, nothing scored yet) and,
// from round 2 on, pre-fills the home and then the guest side with the shooters who have shot
// for the team in the group so far (only the regular shooters when nurStamm; each pass once).
// Each pre-filled row passes the row rules and is stored on its own, so nothing is held while
// the user answers a check's question; a refused row ends the pre-fill there: the header and
// the rows stored so far stay, no further row is taken over (not for the other side either).
MeldungAngelegt ErgebnismeldungAnlegen(Connection &connection, TdmCheck *check, const NeueMeldung &neu, bool nurStamm,
                                       bool zentelwertung);

} // namespace ErgebnisRules
