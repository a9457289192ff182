#pragma once

#include "Connection.h"

#include <QStringList>

// Creates a database of structure version 0: the schema in force with every change of the
// update scripts undone. Procedures the scripts only replace carry empty bodies, the ones they
// create are missing. Like a database of an older installation it declares only the references
// of its tables' own definitions, none of the key script.
void CreateBaselineDatabase(const ConnectionParams &params);

// The structure of a database as sorted lines: columns with type, nullability, default and
// collation, generators, procedures with their parameters and source, triggers with their
// source, indexes, references. Two databases of equal structure give equal lines.
QStringList StructureSnapshot(Connection &connection);
