#pragma once

#include <QString>

#include <functional>

class QWidget;

// The season-wide evaluations of the main window's menu "Auswertungen". `owner` is the main
// window, the calling window of the report executor.

// ---- "Ausdrucken" ----
void AVGLigaEinzelrang(QWidget *owner);
void AVGGruppeEinzelrang(QWidget *owner);
void AVGSchuetze(QWidget *owner);
void AVGEinzelrandAlle(QWidget *owner);
void AVGEinzelrangDurchschnittAlle(QWidget *owner);
void StarterNachAlter(QWidget *owner);
void KeineErgebnisse(QWidget *owner);

// ---- "Für Zeitungsbericht" ----
void TerminplanRTF(QWidget *owner);
void TerminplanVorschau(QWidget *owner);
void TerminplanPDF(QWidget *owner);
void BestschuetzenVorschau(QWidget *owner);
void BestschuetzenPDF(QWidget *owner);

// The schedule of one round (mode 2 preview, 5 PDF opened afterwards).
void PrintTerminplan(QWidget *owner, int mode);
// The best shooters of one round's week (mode 2 or 5).
void PrintBestschuetzen(QWidget *owner, int mode);
// The season's schedule for one half as rich text below the program folder; the written file.
QString ExportTerminplanRTF(bool ersteHaelfte);

// ---- "Ins Internet stellen" ----
void AVGLigaEinzelrangInternet(QWidget *owner);
void AVGGruppeEinzelrangInternet(QWidget *owner);
void AVGSchuetzeInternet(QWidget *owner);
void AVGEinzelrandAlleInternet(QWidget *owner);
void AVGEinzelrangDurchschnittAlleInternet(QWidget *owner);
void AVGMannschaftsTabelle(QWidget *owner);
void AVGMannschaftsTabelleLigga(QWidget *owner);

// "Einzelrang je Klasse (LG-25)" for type 3 in sport year 2025; empty outside 3..9.
QString GetAuswertungTitel(int type);
// Writes the evaluation as PDF and offers it to the FTP upload dialog.
void PublishAuswertung(QWidget *owner, int type, int report);

// Registers every evaluation under its action name; `setOpener` is the main window's
// SetActionOpener and `mainWindow` gives the calling window at the time of the action.
using AuswertungOpenerSetter = std::function<void(const QString &, std::function<void()>)>;
void RegisterAuswertungen(const AuswertungOpenerSetter &setOpener, const std::function<QWidget *()> &mainWindow);
