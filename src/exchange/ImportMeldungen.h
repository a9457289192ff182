#pragma once

#include "BaseChild.h"
#include "DbControls.h"
#include "DbGrid.h"
#include "EditableQuery.h"
#include "PoolTransfer.h"
#include "QueryActions.h"

#include <QDate>
#include <QDialog>

#include <functional>
#include <memory>

class MldImport;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QProgressBar;
class QTextEdit;
class QTimer;

// The result-report pool: one row per pairing of the active season with reports in the pool,
// the home club's and the guest club's report side by side with markers for every difference,
// and the import, release, transfer and print actions. Shown modally.
class TfrImportMeldungen : public TfrBaseChild
{
    Q_OBJECT

public:
    explicit TfrImportMeldungen(QWidget *parent = nullptr);
    ~TfrImportMeldungen() override;

    // One half of the window: a club's report and its two line views.
    struct Side {
        EditableQuery *header = nullptr, *heimLines = nullptr, *gastLines = nullptr;
        QueryActions *headerActions = nullptr, *heimActions = nullptr, *gastActions = nullptr;
        DbGrid *grHeim = nullptr, *grGast = nullptr;
        DbCheckBox *cbFreigabe = nullptr;
        QLineEdit *edDurchgang = nullptr, *edHeimRinge = nullptr, *edGastRinge = nullptr;
        QLabel *lbHeimMannschaft = nullptr, *lbGastMannschaft = nullptr;
        DbMemo *moBemerkung = nullptr, *moExportFehler = nullptr;
        QAction *acFreigabe = nullptr, *acHeimPass = nullptr, *acGastPass = nullptr;
    };

    EditableQuery *qrMaster = nullptr;
    EditableQuery *qrWerHatNichtGesendet = nullptr;
    // Home club's report (left) and guest club's report (right).
    Side H, G;
    // Aliases the window's handlers are known by.
    EditableQuery *&qrH_Header = H.header, *&qrH_HMeldung = H.heimLines, *&qrH_GMeldung = H.gastLines;
    EditableQuery *&qrG_Header = G.header, *&qrG_HMeldung = G.heimLines, *&qrG_GMeldung = G.gastLines;

    QueryActions *masterActions = nullptr;
    QComboBox *cbFilter = nullptr;
    QLabel *lbPosition = nullptr, *lbSaison = nullptr;
    // Difference markers of header, home lines and guest lines, and the strip beside them.
    QLabel *imHeader = nullptr, *imHeim = nullptr, *imGast = nullptr;
    QFrame *pnHaeder = nullptr, *pnHeim = nullptr, *pnGast = nullptr;
    QProgressBar *spFortschritt = nullptr;
    QTimer *Timer2 = nullptr;

    QAction *acImportMLDFiles = nullptr, *acProtokollAnsicht = nullptr, *acMeldungenUebertragen = nullptr;
    QAction *&acHImportfreigabe = H.acFreigabe, *&acGImportfreigabe = G.acFreigabe;
    QAction *&acHHPass = H.acHeimPass, *&acHGPass = H.acGastPass, *&acGHPass = G.acHeimPass, *&acGGPass = G.acGastPass;
    QAction *acWerhatNichtGesendet = nullptr, *acErgebnisPaarungDrucken = nullptr, *acErgebnisPaarungPDF = nullptr;
    QAction *acOfflineMeldungenImportieren = nullptr, *acWettkampfDatenBis = nullptr;

    QDate WeekStart, WeekEnd;

    // The filter of the pool list and the date filter, as the transfer must see them.
    PoolFilter currentFilter() const;
    int MeldungenUebertragen();
    MldImport &importer() { return *m_import; }

    // Colours the blinking and the ring comparison use.
    static QColor ButtonFace();
    static QColor ActiveBorder();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createQueries();
    EditableQuery *makeHeader(char side);
    EditableQuery *makeLines(EditableQuery *header, char typ);
    QWidget *buildSide(Side &side, bool left);
    QWidget *buildHeaderPanel(Side &side, bool left);
    QWidget *buildTeamBox(Side &side, bool heim, bool left);
    QWidget *buildStrip();
    void buildToolBars();
    void setHeaderSql(EditableQuery *header, char side);
    void prepareMaster();

    void postAll();
    void afterPost(Side &side);
    void refreshEquel();
    void masterDataChange();
    void headerDataChange(Side &side);
    void blink();
    void release(Side &side);
    void toggleGuestRelease();
    void searchPass(EditableQuery *lines, Side &side, bool heim);
    void insertLine(Side &side, EditableQuery *lines);
    void filterChanged();
    void toggleDateFilter();
    void importRun();
    void showProtocol();
    void werHatNichtGesendet();
    void ergebnisPaarung(bool pdf);
    int saisonId() const;

    std::unique_ptr<MldImport> m_import;
    bool m_blinkOn = false;
};

// The import protocol in an editor: "OK" hands the edited text back.
class TfrProtokoll : public QDialog
{
    Q_OBJECT
public:
    explicit TfrProtokoll(QWidget *parent = nullptr);
    QTextEdit *reProtokoll = nullptr;
};
