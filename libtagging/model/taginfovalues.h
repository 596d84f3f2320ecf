#pragma once

#include <QVariant>

#include "libtagging/model/keyedentries.h"

// The values of a TagInfo by key, in ascending key order, as a map with the calls of QMap the
// format code uses. Every loaded file keeps a record per tag: held in one block instead of a
// tree node per key, a record of fifteen keys takes half the memory and one allocation.
using TagInfoValues = KeyedEntries<QVariant>;
