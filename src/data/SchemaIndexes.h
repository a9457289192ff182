#pragma once

#include <QStringList>

class Connection;

// The indexes of the schema in force that the database lacks are created, each by the
// statement of the embedded index script; the structure version stays. A database made by an
// older installation of the same version gets its lookup indexes this way. An index that
// cannot be created (no rights, table in use by another connection) is left for the next
// opening. Returns the names of the indexes created.
QStringList EnsureSchemaIndexes(Connection &connection);

// Recomputes the selectivity of every index of the program's tables. The engine keeps the
// figure of the moment an index was made, so indexes made in a new, empty database would look
// perfectly selective for good and lead the optimizer astray once the seasons fill up. Indexes
// the user may not touch are skipped.
void RefreshIndexStatistics(Connection &connection);
