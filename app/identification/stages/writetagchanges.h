#pragma once

#include <QList>

class IdAudioFileGroup;
class ModelUpdateOperation;
class UpdateSet;

// Stage 8: gives the values the run set or changed in the working copies of every group's
// selected files the identification's capitalisation style
// ("identification/capitalization/style"), for the item types of the capitalisation update
// set ("identification/capitalization/updateSet"). A value the file held before the run
// keeps its letters, and so do words written with capitals of their own. Identifiers,
// fingerprints, links and codes keep their case; context files are not touched.
void writeTagChanges(const QList<IdAudioFileGroup *> &groups, ModelUpdateOperation *operation);

// The item types stage 8 may re-capitalise under the set: for the default set the names and
// titles (nameAndTitleItemTypes), for a set of the user's its own types, both without the
// texts whose letter case carries a meaning of its own.
QList<int> capitalizedItemTypes(const UpdateSet &set);
// The fields that hold names of people and works and titles: artists, composers, albums,
// titles and the like, with their sort names.
const QList<int> &nameAndTitleItemTypes();
// Whether the item type holds a text whose letter case must stay as it is: an identifier,
// a fingerprint, a link or a code.
bool keepsLetterCase(int itemType);
