#include "LeereDatenbank.h"

#include "FRPrint.h"
#include "DM0.h"
#include "EmptyDatabase.h"
#include "Errors.h"
#include "GuardedConnect.h"
#include "Query.h"
#include "Readini.h"
#include "Report.h"
#include "ReportDesigner.h"
#include "ReportPreview.h"
#include "UserInteraction.h"
#include "ReportTemplate.h"
#include "ScriptRunner.h"
#include "TextFiles.h"
#include "WaitCursor.h"
#include "Wexllib.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSqlRecord>
#include <QToolBar>
#include <QVBoxLayout>

const QStringList TfrLeereDatenbank::kStammdatenTabellen = QStringLiteral(
    "BENUTZER,DISZIPLINEN,DRUCKER,EINSTELLUNGEN,GAUE,HILFE,LIGEN,LIGENGRUPPEN,SAISONEN,VEREINE,GRUPPEN,"
    "PAARUNGSSCHLUESSEL,PASS,ZWEITVEREINE").split(QLatin1Char(','));
const QStringList TfrLeereDatenbank::kGrundTabellen =
    QStringLiteral("BENUTZER,DRUCKER,EINSTELLUNGEN,HILFE").split(QLatin1Char(','));

namespace {
enum Step { kStart, kExport, kCreate, kEnd };

// A value as an SQL literal of the extract: the rows come from our own database, but a quote
// in a text must still not end it.
QString Literal(const QVariant &value)
{
    if (value.isNull())
        return QStringLiteral("NULL");
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
        return value.toString();
    case QMetaType::Double:
    case QMetaType::Float:
        return QString::number(value.toDouble(), 'g', 17);
    case QMetaType::QDate:
        return QLatin1Char('\'') + value.toDate().toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('\'');
    case QMetaType::QTime:
        return QLatin1Char('\'') + value.toTime().toString(QStringLiteral("HH:mm:ss")) + QLatin1Char('\'');
    case QMetaType::QDateTime:
        return QLatin1Char('\'') + value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QLatin1Char('\'');
    default:
        return QLatin1Char('\'') + value.toString().replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
    }
}

// The stored (not computed) columns of a table.
QStringList StoredColumns(Connection &db, const QString &table)
{
    Query q(db, QStringLiteral("SELECT TRIM(RF.RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F ON "
                               "F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE WHERE RF.RDB$RELATION_NAME = :T AND "
                               "F.RDB$COMPUTED_BLR IS NULL ORDER BY RF.RDB$FIELD_POSITION"));
    q.setParam(QStringLiteral("T"), table);
    q.open();
    QStringList columns;
    while (q.next())
        columns.append(q.value(0).toString());
    return columns;
}

QString TableRows(Connection &db, const QString &table)
{
    const QStringList columns = StoredColumns(db, table);
    QString script = QStringLiteral("DELETE FROM %1;\n").arg(table);
    if (columns.isEmpty())
        return script;
    Query rows(db, QStringLiteral("SELECT %1 FROM %2").arg(columns.join(QStringLiteral(", ")), table));
    rows.open();
    while (rows.next()) {
        QStringList values;
        for (int i = 0; i < columns.size(); ++i)
            values.append(Literal(rows.value(i)));
        script += QStringLiteral("INSERT INTO %1 (%2) VALUES (%3);\n")
                      .arg(table, columns.join(QStringLiteral(", ")), values.join(QStringLiteral(", ")));
    }
    return script;
}

QString GeneratorValues(Connection &db)
{
    Query names(db, QStringLiteral("SELECT TRIM(RDB$GENERATOR_NAME) FROM RDB$GENERATORS WHERE RDB$SYSTEM_FLAG = 0 "
                                   "ORDER BY RDB$GENERATOR_NAME"));
    names.open();
    QStringList generators;
    while (names.next())
        generators.append(names.value(0).toString());
    QString script;
    for (const QString &generator : generators)
        script += QStringLiteral("SET GENERATOR %1 TO %2;\n").arg(generator).arg(db.genId(generator, 0));
    return script;
}
} // namespace

TfrLeereDatenbank::TfrLeereDatenbank(QWidget *parent)
    : TfrBase(parent)
{
    setObjectName(QStringLiteral("frLeereDatenbank"));
    setWindowTitle(QStringLiteral("Leere Datenbank anlegen"));

    // The new file beside the open one: base name + "_Neu", made unique.
    const QFileInfo open(dmH->coTNLX.params().path);
    const QString folder = open.absolutePath();
    const QString suffix = open.suffix().isEmpty() ? QString() : QLatin1Char('.') + open.suffix();
    m_newPath = UniqueFileName(folder + QLatin1Char('/') + open.completeBaseName() + QStringLiteral("_Neu") + suffix);
    m_extractFile = folder + QStringLiteral("/Extract.sql");
    QFile::remove(m_extractFile);

    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    auto *header = new QLabel(QStringLiteral("<b>Leere Datenbank anlegen</b>"), central);
    header->setStyleSheet(QStringLiteral("background: white; padding: 8px;"));
    layout->addWidget(header);
    auto *body = new QHBoxLayout;
    lbSchritte = new QListWidget(central);
    lbSchritte->setObjectName(QStringLiteral("lbSchritte"));
    lbSchritte->addItems({QStringLiteral("Start"), QStringLiteral("Struktur exportieren"),
                          QStringLiteral("Neue Datenbank anlegen"), QStringLiteral("Ende")});
    lbSchritte->setMaximumWidth(180);
    lbSchritte->setSelectionMode(QAbstractItemView::NoSelection);
    body->addWidget(lbSchritte);
    auto *right = new QVBoxLayout;
    auto *form = new QFormLayout;
    edDateiname = new QLineEdit(QFileInfo(m_newPath).fileName(), central);
    edDateiname->setObjectName(QStringLiteral("edDateiname"));
    form->addRow(QStringLiteral("Dateiname der neuen Datenbank"), edDateiname);
    right->addLayout(form);
    cbStammdaten = new QCheckBox(QStringLiteral("Stammdaten übernehmen (empfohlen)"), central);
    cbStammdaten->setObjectName(QStringLiteral("cbStammdaten"));
    cbStammdaten->setChecked(true);
    right->addWidget(cbStammdaten);
    right->addWidget(new QLabel(QStringLiteral("Wenn Sie die Stammdaten nicht übernehmen, werden für \r\n"
                                               "die Vereine neue OfflineMelder Passwörter erzeugt, sobald\r\n"
                                               "die DBase Daten importiert werden! Ansonsten müssen Sie\r\n"
                                               "die Stammdaten nicht übernehmen."),
                                central));
    moLog = new QPlainTextEdit(central);
    moLog->setObjectName(QStringLiteral("moLog"));
    moLog->setReadOnly(true);
    right->addWidget(moLog, 1);
    auto *reportBar = new QToolBar(central);
    reportBar->addWidget(new QLabel(QStringLiteral("Fehlerbericht "), reportBar));
    acSpeichern = reportBar->addAction(QStringLiteral("Speichern"));
    acDrucken = reportBar->addAction(QStringLiteral("Drucken"));
    right->addWidget(reportBar);
    body->addLayout(right, 1);
    layout->addLayout(body, 1);
    setCentralWidget(central);

    auto *bar = addToolBar(QStringLiteral("Aktionen"));
    bar->addAction(acBeenden);
    acNeueDatenbank = bar->addAction(QStringLiteral("Neue Datenbank anlegen"));
    GuardedConnect(acNeueDatenbank, &QAction::triggered, this, &TfrLeereDatenbank::NeueDatenbankAnlegen);
    GuardedConnect(acSpeichern, &QAction::triggered, this, &TfrLeereDatenbank::SaveLog);
    GuardedConnect(acDrucken, &QAction::triggered, this, &TfrLeereDatenbank::PrintLog);
    setStep(kStart);
    resize(760, 520);
}

void TfrLeereDatenbank::setStep(int step)
{
    for (int i = 0; i < lbSchritte->count(); ++i) {
        QFont f = lbSchritte->item(i)->font();
        f.setBold(i == step);
        lbSchritte->item(i)->setFont(f);
        lbSchritte->item(i)->setBackground(i == step ? QColor(0xAA, 0xCC, 0xFF) : QColor(Qt::transparent));
    }
    QCoreApplication::processEvents();
}

void TfrLeereDatenbank::log(const QString &line)
{
    moLog->appendPlainText(line);
}

bool TfrLeereDatenbank::exportStructure(const QStringList &tables)
{
    WaitCursor wait;
    moLog->clear();
    QString script, constraints;
    for (const SchemaScript &s : SchemaScripts()) {
        // The foreign keys follow the rows, which come table by table in no parent-first order.
        QString &part = s.name.contains(QLatin1String("foreign_keys")) ? constraints : script;
        part += QStringLiteral("-- %1\n").arg(s.name);
        part += s.text;
        part += QLatin1Char('\n');
    }
    script += QStringLiteral("\n-- Daten\n");
    for (const QString &table : tables)
        script += TableRows(dmH->coTNLX, table);
    script += GeneratorValues(dmH->coTNLX);
    script += QStringLiteral("COMMIT WORK;\n");
    script += constraints;
    // An internal file, read back at once: plain UTF-8; it holds every row, hashes included.
    return WriteFileAtomic(m_extractFile, script.toUtf8(), true);
}

void TfrLeereDatenbank::createDatabase()
{
    WaitCursor wait;
    moLog->clear();
    QFile file(m_extractFile);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QString script = QString::fromUtf8(file.readAll());
    file.close();
    ConnectionParams params = dmH->coTNLX.params();
    params.path = m_newPath;
    params.password = DataBasePasswort;
    Connection::createDatabase(params);
    Connection target;
    target.open(params);
    ScriptCallbacks callbacks;
    callbacks.beforeStatement = [this](const QString &statement) { log(statement); };
    callbacks.onError = [this](const QString &statement, const QString &error) {
        log(QStringLiteral("------- STATEMENT --------"));
        log(statement);
        log(QStringLiteral("-------   ERROR   --------"));
        log(error);
    };
    ScriptRunner runner(target, callbacks);
    runner.run(script);
    QFile::remove(m_extractFile);
}

void TfrLeereDatenbank::resetCompanionFlag(bool withSeasons)
{
    ConnectionParams params = dmH->coTNLX.params();
    params.path = m_newPath;
    params.password = DataBasePasswort;
    Connection target;
    target.open(params);
    target.execute(QStringLiteral("UPDATE SAISONEN SET OFFLINEDBERZEUGT = 'N'"));
    // Without the seasons the copied settings row would name a season the new file lacks.
    if (!withSeasons)
        target.execute(QStringLiteral("UPDATE EINSTELLUNGEN SET ACTIVESAISON_ID = NULL"));
}

void TfrLeereDatenbank::NeueDatenbankAnlegen()
{
    acNeueDatenbank->setEnabled(false);
    const QStringList tables = cbStammdaten->isChecked() ? kStammdatenTabellen : kGrundTabellen;
    setStep(kExport);
    try {
        exportStructure(tables);
    } catch (const std::exception &e) {
        InfoMessage(ExceptionText(e));
    }
    if (!QFileInfo::exists(m_extractFile)) {
        InfoMessage(QStringLiteral("Extract.sql wurde nicht angelegt!"));
        return;
    }
    setStep(kCreate);
    try {
        createDatabase();
        // Every copied season has no companion database yet.
        resetCompanionFlag(tables.contains(QStringLiteral("SAISONEN")));
    } catch (const std::exception &e) {
        log(ExceptionText(e));
    }
    QFile::remove(m_extractFile);
    setStep(kEnd);
}

void TfrLeereDatenbank::SaveLog()
{
    const QString path = ProgramFile(QStringLiteral("LeereDatenbankFehler.txt"));
    if (!WriteCp1252Lines(path, moLog->toPlainText().split(QLatin1Char('\n')))) {
        Ui().error(QStringLiteral("Die Datei %1 kann nicht geschrieben werden.").arg(path));
        return;
    }
    InfoMessage(path);
}

void TfrLeereDatenbank::PrintLog()
{
    PrintProtocolTemplate(QStringLiteral("LeereDatenbankBericht.fr3"), moLog->toPlainText(), this);
}

void ShowLeereDatenbank()
{
    TfrLeereDatenbank window;
    window.showModal();
}
