#pragma once

// Takes the association's master data over from its five dBase files into DISZIPLINEN, GAUE,
// VEREINE, PASS and ZWEITVEREINE: new rows inserted, changed ones updated (told apart by the
// record's byte sum), rows the files no longer hold deleted at the end. No widgets: the import
// dialog runs it and shows its protocol; tests drive it directly.

#include "PreparedStatement.h"
#include "RtfWriter.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <map>
#include <memory>

class Connection;

// One dBase file read whole: character fields as their raw DOS bytes (blanks trimmed), numbers
// as their text, dates as "yyyymmdd"; deleted records left out.
struct DbfData
{
    QStringList fields;
    QList<QList<QByteArray>> records;
    // Native type of each field: 'C', 'N', 'F', 'D', ...
    QByteArray types;
    int codePage = 850;
};

// Reads the named fields of a dBase file. False with a German reason when the file is missing,
// truncated, corrupt or lacks a field.
bool ReadDbfFile(const QString &path, const QStringList &fields, DbfData &data, QString &error);
// DOS text (code page 437 or 850) as Unicode.
QString DosToText(const QByteArray &dos, int codePage);

class DBaseImport
{
public:
    enum Step { StepStart, StepOeffnen, StepDisziplinen, StepGaue, StepVereine, StepPaesse, StepZweitvereine,
                StepLoeschen, StepEnde };
    static const QStringList kStepNames;
    static const QStringList kFileNames;

    struct Counts {
        int neu = 0, aktualisiert = 0, unveraendert = 0;
    };

    // `folder` holds the five files; `activeGauNr` is the active season's district number
    // (invalid without an active season).
    DBaseImport(Connection &connection, const QString &folder, const QVariant &activeGauNr);
    ~DBaseImport();
    DBaseImport(const DBaseImport &) = delete;
    DBaseImport &operator=(const DBaseImport &) = delete;

    // The whole run in one transaction: nothing is written unless all five files read cleanly,
    // and a cancel or an error writes nothing. False when the run did not reach its end.
    bool Run();

    // Told the step and its caption whenever either changes.
    std::function<void(int step, const QString &caption)> onStep;
    std::function<void(const Counts &)> onCounts;
    // 0..100 per record; the dialog processes pending events here.
    std::function<void(int percent)> onProgress;
    std::function<bool()> cancelRequested;
    // Asked before a deletion that looks like a mistake; false deletes nothing.
    std::function<bool(const QString &question)> confirmDeletion;
    // False when a file could not be read (the dialog then writes the folder back).
    bool filesOpened() const { return m_filesOpened; }

    const QList<RtfLine> &protocol() const { return m_protocol; }
    QStringList protocolTexts() const;
    // Counts of the last table step per table, in step order.
    const QList<Counts> &tableCounts() const { return m_tableCounts; }

private:
    void line(const QString &text, const QColor &color);
    void step(int step, const QString &caption);
    bool openFiles();
    void beginTable(const QString &table, int step);
    void record(int index, int total);
    void endTable(int step, const QString &summary);
    int nextKey(const QString &generator);
    void writeChecksum(const QString &table, const QString &keyColumn, int id);

    // A row of the database that a file's record may match.
    struct Existing {
        int id = 0;
        QVariant dbaseChecksum;
        QString passwort;
    };
    using Columns = QList<std::pair<QString, QVariant>>;
    struct Target {
        QString table, idColumn, generator;
    };
    // Every row of `sql` under the key `keyOf` reads from it, the first row of a key winning;
    // the files' records are matched against these.
    template <typename KeyOf, typename ValueOf>
    auto keyMap(const QString &sql, KeyOf keyOf, ValueOf valueOf);
    // The row's id in the first column and its dBase checksum in the third.
    static Existing existingRow(const PreparedStatement &row);
    // Stores one record: an unchanged row (same dBase checksum) is only marked as met, a changed
    // one is updated, a missing one (existing null) inserted with `insertOnly` too; counts it.
    // Returns the id written (0 when only marked).
    int storeRecord(const Target &target, Existing *existing, int checksum, const Columns &values,
                    const Columns &insertOnly = {});

    void importDisziplinen();
    void importGaue();
    void importVereine();
    void importPaesse();
    void importZweitvereine();
    // What the deletion step did to one table.
    struct Deletions {
        int deleted = 0, blocked = 0;
    };
    void deleteMissing();
    std::map<QString, Deletions> tryDeletions();
    bool confirmDeletions(const std::map<QString, int> &totals, const std::map<QString, Deletions> &done);
    // False when the pass was blocked already.
    bool blockPass(int passNr);

    Connection &m_connection;
    QString m_folder;
    QVariant m_activeGauNr;
    std::map<QString, DbfData> m_files;
    bool m_filesOpened = false;
    QList<RtfLine> m_protocol;
    Counts m_counts;
    QList<Counts> m_tableCounts;
    // Passes that are in the file but could not be written: never deleted as missing.
    QSet<int> m_passesMet;
    PreparedStatements m_statements;
};
