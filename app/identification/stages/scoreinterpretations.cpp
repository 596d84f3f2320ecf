/*
 * Runs a fixed table of scoring steps over one context per file, in two rounds. The contexts are
 * built once and kept for both rounds, and they share one tagging pool and one group cache, so
 * what a step stores there while handling one file can be read when later files are handled.
 */
#include "app/identification/stages/scoreinterpretations.h"

#include "app/identification/idaudiofile.h"
#include "app/identification/idbasicevidence.h"
#include "app/identification/idfieldmapping.h"
#include "app/identification/idfolderlevelsteps.h"
#include "app/identification/idnumberevidence.h"
#include "app/identification/idscoringcontext.h"
#include "app/identification/idscoringgroupcache.h"
#include "app/identification/idsegmentgroupsteps.h"
#include "app/identification/idtaggingpool.h"
#include "libcore/progress/linearprogressobject.h"

namespace {
using Step = void (*)(IdScoringContext &);

// The order matters: each step reads what the ones before it wrote.
constexpr Step Steps[] = {
    resetSegmentScores,       computeTitleShareOffset,
    findTrackNumberSegment,   computeTagCoverage,
    detectMultipleArtists,    applyVersionEvidence,
    applySourceEvidence,      applyAlbumShareEvidence,
    applyNumberEvidence,      applyCategoryAndTextPenalties,
    applyFolderLevelEvidence, applyTitleTagEvidence,
    buildSegmentGroups,       applyTitleGroupEvidence,
    consultTaggingPool,       alignBaseNameFields,
    mergeLinkedSegmentGroups, mapFieldsToGroups,
};
} // namespace

void scoreInterpretations(const QList<IdAudioFile *> &files, LinearProgressObject *progress, int fileCount)
{
    // Parent of the pool, so the pool is deleted on each way out, the early return on cancel
    // included.
    QObject local;
    auto *pool = new IdTaggingPool(&local);
    IdScoringGroupCache groupCache;
    const int sharing = computeSharingValue(files, fileCount);
    const int poolWeight = computePoolWeight(sharing, fileCount);

    QList<IdScoringContext> contexts;
    contexts.reserve(files.size());
    for (IdAudioFile *file : files) {
        IdScoringContext context;
        context.file = file;
        context.pool = pool;
        context.firstPass = true;
        context.fileCount = fileCount;
        context.sharing = sharing;
        context.sharingTimesTen = 10 * sharing;
        context.poolWeight = poolWeight;
        context.groupCache = &groupCache;
        contexts.append(context);
    }
    // Five files give a maximum of 10. The product is clamped before it is narrowed to int.
    if (progress)
        progress->setMaximum(int(qMin<qsizetype>(2 * files.size(), std::numeric_limits<int>::max())));

    // The passes form the outer loop because every file must finish its first pass before any file
    // starts the second.
    for (int pass = 0; pass < 2; ++pass) {
        for (IdScoringContext &context : contexts) {
            for (const Step step : Steps)
                step(context);
            context.firstPass = false;
            if (progress) {
                // Checked between files, so a cancel never leaves a file halfway through the
                // steps.
                if (progress->isCanceled())
                    return;
                progress->advance(1);
            }
        }
    }
}
