/*
 * Generates a class for each PLAIN row of the item catalogue by expanding the catalogue with a row
 * macro. The row's kind is pasted onto a macro name, which picks either the class body or an empty
 * expansion. The helper macros are undefined at the end, so includers get the classes without
 * them.
 */
#pragma once

#include "libtagging/model/booleantagitem.h"
#include "libtagging/model/datetimetagitem.h"
#include "libtagging/model/floatingpointtagitem.h"
#include "libtagging/model/integertagitem.h"
#include "libtagging/model/stringtagitem.h"
#include "libtagging/model/unknowndatatagitem.h"
#include "libtagging/model/unknownstringtagitem.h"

// The item classes that add nothing but their id to their base (the PLAIN rows of the
// catalogue): the base's constructors, a clone that copies the base's fields, the id.
#define MELO_DECLARE_CATALOGUE_ITEM_PLAIN(Id, Name, Base)                                                    \
    class Name##TagItem : public Base                                                                        \
    {                                                                                                        \
    public:                                                                                                  \
        using Base::Base;                                                                                    \
        static constexpr int Type = Id;                                                                      \
        TagItem *clone(QObject *parent = nullptr) const override                                             \
        {                                                                                                    \
            auto *item = new Name##TagItem(parent);                                                          \
            item->copyFields(*this);                                                                         \
            return item;                                                                                     \
        }                                                                                                    \
        int type() const override { return Id; }                                                             \
    };
// Rows of kind OWN expand to nothing here; without this empty macro their pasted name would be
// undefined and the build would fail.
#define MELO_DECLARE_CATALOGUE_ITEM_OWN(Id, Name, Base)
// A row PLAIN, 7, Foo, StringTagItem would give a class FooTagItem with Type 7, derived from
// StringTagItem. The text id is dropped, as the classes do not use it.
#define MELO_DECLARE_CATALOGUE_ITEM(kind, id, Name, Base, nameTextId)                                        \
    MELO_DECLARE_CATALOGUE_ITEM_##kind(id, Name, Base)

// The base of a PLAIN row must be declared by now, and must offer copyFields() and a constructor
// that takes the parent alone, as clone() uses both.
MELO_TAG_ITEM_CATALOGUE(MELO_DECLARE_CATALOGUE_ITEM)

#undef MELO_DECLARE_CATALOGUE_ITEM
#undef MELO_DECLARE_CATALOGUE_ITEM_OWN
#undef MELO_DECLARE_CATALOGUE_ITEM_PLAIN
