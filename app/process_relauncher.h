#pragma once

#include <QString>
#include <QStringList>

// Starts a program once the process with the identifier has ended, from a shell that outlives this
// process. Ordello started again while the running one still serves the desktop's bus would hand its
// start over to it and end; waiting for the old process lets the new one take the bus. False when the
// shell could not be started.
bool TDStartWhenProcessEnds(qint64 processIdentifier, const QString& program, const QStringList& arguments);
