#pragma once

class QObject;

// An object that lives as long as the test that runs: a timer or a connection given it as its
// context cannot fire into a later test, whatever ended this one.
QObject *TestScope();
