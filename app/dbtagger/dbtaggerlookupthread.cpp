#include "app/dbtagger/dbtaggerlookupthread.h"

#include <memory>

#include "app/dbtagger/dbtaggerinputpage.h"
#include "app/dbtagger/dbtaggerwizard.h"
#include "app/webservice/dbalbumgroup.h"
#include "app/webservice/dbartist.h"
#include "app/webservice/manualimagelookupapicall.h"
#include "app/webservice/manuallookupapicall.h"
#include "libcore/log/exception.h"
#include "libgui/edits/extlineedit.h"

DbTaggerLookupThread::DbTaggerLookupThread(DbTaggerWizard *wizard, QObject *parent)
    : ProgressThread(parent),
      wizard(wizard),
      mode(wizard->mode),
      artist(wizard->inputPage->artistEdit->text()),
      release(wizard->inputPage->releaseEdit->text()),
      title(wizard->inputPage->titleEdit->text())
{
}

DbTaggerLookupThread::~DbTaggerLookupThread()
{
    cancelAndWait();
    // A result nobody took has no QObject parent (see run()).
    qDeleteAll(m_albumResult.artists);
    qDeleteAll(m_albumResult.albumGroups);
}

void DbTaggerLookupThread::run()
{
    try {
        QObject callParent;
        if (mode == 0) {
            QObject resultParent;
            auto *call = new ManualLookupApiCall({artist, release, title, &resultParent}, &callParent);
            call->execute(progressObject());
            // The progress says canceled when the user gave up: the result is not wanted.
            if (progressObject()->isCanceled())
                return;
            m_albumResult.tooManyResults = call->tooManyResults;
            m_albumResult.artists = call->artists;
            m_albumResult.albumGroups = call->groups;
            // This object belongs to the owner's thread, which may walk its QObject children
            // meanwhile (it is one of the wizard's): the results pass into that thread without
            // a parent, and takeAlbumResult() gives them one there.
            const QObjectList results = resultParent.children();
            for (QObject *child : results) {
                child->setParent(nullptr);
                child->moveToThread(thread());
            }
        } else {
            auto *call = new ManualImageLookupApiCall({artist, release, title, nullptr}, &callParent);
            call->execute(progressObject());
            if (progressObject()->isCanceled())
                return;
            m_imageResult.tooManyResults = call->result.tooManyResults;
            m_imageResult.images = call->result;
        }
        progressObject()->finish();
    } catch (const Exception &) {
        // logged by itself; the unfinished progress makes the thread end as failed
    }
}

DbTaggerAlbumResult DbTaggerLookupThread::takeAlbumResult(QObject *newParent)
{
    if (isRunning())
        return {};
    for (DbArtist *object : std::as_const(m_albumResult.artists))
        object->setParent(newParent);
    for (DbAlbumGroup *object : std::as_const(m_albumResult.albumGroups))
        object->setParent(newParent);
    return std::exchange(m_albumResult, DbTaggerAlbumResult());
}

DbTaggerImageResult DbTaggerLookupThread::takeImageResult()
{
    if (isRunning())
        return {};
    return std::exchange(m_imageResult, DbTaggerImageResult());
}
