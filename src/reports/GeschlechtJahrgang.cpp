/*
 * Shows a modal dialog for gender, an optional range of birth years and the rank-depth group.
 * SelectGeschlechtJahrgang creates the window in the global frGeschlechtJahrgang, resets the
 * out-values and shows it. On OK it reads the radio buttons, the years stored by
 * acUebernehmenExecute and the rank group. The window is deleted on every way out.
 */
#include "GeschlechtJahrgang.h"

#include "GuardedConnect.h"
#include "UserInteraction.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

TfrGeschlechtJahrgang *frGeschlechtJahrgang = nullptr;

namespace {
// The year as a whole number; false after telling the user that the text is none.
bool ReadYear(const QLineEdit *edit, int &year)
{
    bool ok = false;
    // Leading and trailing blanks are ignored: " 1990 " reads as 1990, while "19a0" fails and the
    // message quotes the text as typed.
    year = edit->text().trimmed().toInt(&ok);
    if (!ok)
        Ui().error(QStringLiteral("'%1' ist kein gültiger Integerwert").arg(edit->text()));
    return ok;
}
} // namespace

TfrGeschlechtJahrgang::TfrGeschlechtJahrgang(QWidget *parent)
    : TfrBase(parent)
{
    setObjectName(QStringLiteral("frGeschlechtJahrgang"));
    setWindowTitle(QStringLiteral("Geschlecht und Jahrgang"));
    auto *content = new QWidget(this);
    gbGeschlecht = new QGroupBox(QStringLiteral("Geschlecht"), content);
    rbMaennlich = new QRadioButton(QStringLiteral("Männlich"), gbGeschlecht);
    rbMaennlich->setObjectName(QStringLiteral("rbMaennlich"));
    rbWeiblich = new QRadioButton(QStringLiteral("Weiblich"), gbGeschlecht);
    rbWeiblich->setObjectName(QStringLiteral("rbWeiblich"));
    rbEgal = new QRadioButton(QStringLiteral("Egal"), gbGeschlecht);
    rbEgal->setObjectName(QStringLiteral("rbEgal"));
    rbEgal->setChecked(true);
    auto *geschlecht = new QVBoxLayout(gbGeschlecht);
    geschlecht->addWidget(rbMaennlich);
    geschlecht->addWidget(rbWeiblich);
    geschlecht->addWidget(rbEgal);

    gbJahrgang = new QGroupBox(QStringLiteral("Jahrgang eingrenzen"), content);
    gbJahrgang->setObjectName(QStringLiteral("gbJahrgang"));
    edVon = new QLineEdit(gbJahrgang);
    edVon->setObjectName(QStringLiteral("edVon"));
    edBis = new QLineEdit(gbJahrgang);
    edBis->setObjectName(QStringLiteral("edBis"));
    auto *jahrgang = new QFormLayout(gbJahrgang);
    jahrgang->addRow(QStringLiteral("Von"), edVon);
    jahrgang->addRow(QStringLiteral("Bis"), edBis);
    // Hidden until SetJahrgangAnzeigen asks for the years.
    gbJahrgang->setVisible(false);

    gbRangTiefe = new TRangTiefeGroup(content);
    auto *layout = new QVBoxLayout(content);
    layout->addWidget(gbGeschlecht);
    layout->addWidget(gbJahrgang);
    layout->addWidget(gbRangTiefe);

    acUebernehmen = new QAction(QStringLiteral("Übernehmen"), this);
    acUebernehmen->setObjectName(QStringLiteral("acUebernehmen"));
    GuardedConnect(acUebernehmen, &QAction::triggered, this, &TfrGeschlechtJahrgang::acUebernehmenExecute);
    tbDialog = BuildDialogFrame(*this, acUebernehmen, content);
}

void TfrGeschlechtJahrgang::SetJahrgangAnzeigen(bool show)
{
    m_jahrgangAnzeigen = show;
    gbJahrgang->setVisible(show);
    // adjustSize lets the window grow or shrink with the group just shown or hidden.
    adjustSize();
}

void TfrGeschlechtJahrgang::acUebernehmenExecute()
{
    if (m_jahrgangAnzeigen) {
        int von = 0;
        int bis = 0;
        // A bad "Von" is reported alone and "Bis" is not read. Either failure returns without a
        // modal result, so the dialog stays open for correction and the stored years keep their
        // last valid values.
        if (!ReadYear(edVon, von) || !ReadYear(edBis, bis))
            return;
        JahrgangVon = von;
        JahrgangBis = bis;
    }
    setModalResult(mrOk);
}

int SelectGeschlechtJahrgang(int &geschlecht, bool jahrgangAnzeigen, int &jahrgangVon, int &jahrgangBis,
                             bool &rangTiefeBegrenzt, int &rangTiefe)
{
    struct Release {
        ~Release()
        {
            delete frGeschlechtJahrgang;
            frGeschlechtJahrgang = nullptr;
        }
    } release;
    frGeschlechtJahrgang = new TfrGeschlechtJahrgang();
    TfrGeschlechtJahrgang &dialog = *frGeschlechtJahrgang;
    // Reset before showing, so a cancelled dialog returns 0 for gender and both years. The
    // rank-depth values are written only on OK.
    geschlecht = 0;
    jahrgangVon = 0;
    jahrgangBis = 0;
    dialog.SetJahrgangAnzeigen(jahrgangAnzeigen);
    const int result = dialog.showModal();
    if (result != TfrBase::mrOk)
        return result;
    // rbEgal starts checked, so when no other button is chosen the gender is 0.
    geschlecht = dialog.rbMaennlich->isChecked() ? 1 : dialog.rbWeiblich->isChecked() ? 2 : 0;
    if (jahrgangAnzeigen) {
        jahrgangVon = dialog.JahrgangVon;
        jahrgangBis = dialog.JahrgangBis;
    }
    rangTiefeBegrenzt = dialog.gbRangTiefe->limited();
    rangTiefe = dialog.gbRangTiefe->depth();
    return result;
}
