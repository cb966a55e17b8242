// The desktop's secret service as the connections file's keeper of
// passwords: where one runs, a saved password lives there and the file keeps
// only a reference to it; where none runs, the file keeps it (readable by its
// owner only), as it always has.
#pragma once

#include <QString>

#include <optional>

namespace zkdsecrets {

// Whether a secret service answers on the session bus now. The service is
// only asked where it already runs: it is never started for this.
bool Available();

// Stores ASecret under AKey; false where no service runs or it refused.
bool Write(const QString &AKey, const QString &ASecret);
// The secret stored under AKey; nothing where no service runs or it holds none.
std::optional<QString> Read(const QString &AKey);
// Forgets the secret stored under AKey, if any.
void Remove(const QString &AKey);

} // namespace zkdsecrets
