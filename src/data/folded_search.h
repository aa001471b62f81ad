#pragma once
// Matching without regard to case, the same on both kinds of catalogue. On SQLite the LIKE of every
// connection already folds (like_pattern.h); a PostgreSQL server gets a function `folded` made with
// the catalogue's tables, and the condition compares folded text with a folded pattern.

#include <QString>

#include "data/connection.h"

namespace data {

// Name of the server's folding function.
inline constexpr char kFoldFunction[] = "folded";

// "column like ? escape 'c'" in the form that ignores case on `backend`.
QString foldedLikeCondition(const QString& column, Backend backend, char escape);

// Creates (or replaces) the folding function on the server `connection` is open on, inside the
// caller's transaction. Throws DatabaseError.
void createServerFolding(Connection& connection);

}  // namespace data
