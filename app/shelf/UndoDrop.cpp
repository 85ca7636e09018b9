/*
 * Sorts each path of a drop into exactly one of four lists, checking its fingerprint before it is
 * moved to the trash.
 */
#include "app/shelf/UndoDrop.h"

#include <QFile>


UndoResult UndoDrop(const DropRecord& drop)
{
    UndoResult result;
    for (const SavedPath& saved : drop.paths) {
        std::int64_t size = 0, mtimeNs = 0;
        // A path whose fingerprint cannot be taken counts as gone.
        if (!Fingerprint(saved.path, size, mtimeNs))
            result.gone.push_back(saved.path);
        else if (size != saved.size || mtimeNs != saved.mtimeNs)
            result.changed.push_back(saved.path);
        else if (QFile::moveToTrash(QFile::decodeName(QByteArray::fromStdString(saved.path))))
            result.trashed.push_back(saved.path);
        else
            result.notTrashed.push_back(saved.path);
    }
    return result;
}
