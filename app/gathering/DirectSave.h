#pragma once
// A drop whose files the source program writes itself (X direct save, Ark): begun at the drop
// with a fresh staging folder in the target folder, watched from then on, and finished on the
// save queue's thread: once the source is done and nothing in the folder is still being
// written, what it holds is renamed into the target folder; members that come late follow. A
// source that passes its SourceWriteLimits has its drop cancelled, and nothing of it moves out.
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <QString>

#include "app/saving/NewFiles.h"
#include "app/saving/SourceWriteBounds.h"
#include "app/saving/WrittenBySource.h"
#include "platform/x11/SourceWrittenOffer.h"
#include "platform/x11/XdndDirectSave.h"

class ProcessActivity;
class StagingFolder;
class StagingWatch;

// How long the steps wait. A source may answer late, write before or after answering (even
// after answering "E"), or never answer. None of these times runs out while a program still holds a
// file of the staging folder open for writing, or one of its folders open; nor, for a source
// that has not answered, while the source's process is at work: SourceWriteLimits bound those.
struct DirectSaveTimes {
    std::chrono::milliseconds answer{30000};      // from the request, for a source that neither answers nor writes
    std::chrono::milliseconds firstEntry{15000};  // from the answer, for the first entry
    std::chrono::milliseconds quiet{500};         // from the last write, for a source that never answers
    std::chrono::milliseconds settled{150};       // from the last change, once the source is done
    std::chrono::milliseconds linger{500};        // after moving entries out, for members that come late
};

class SourceWrittenDrop : public WrittenBySource {
public:
    // At the drop, inside the drop event: makes the staging folder and asks the source to write
    // there (Ark is asked later, on the saving thread). A failure is kept and told when the drop
    // is saved.
    SourceWrittenDrop(const platform::SourceWrittenOffer& offer, const std::string& targetFolder,
                      DirectSaveTimes times = {}, SourceWriteLimits limits = {});
    // A direct save whose source window and drop time are known.
    SourceWrittenDrop(const platform::XdndSource& source, bool offersBytes, const std::string& targetFolder,
                      DirectSaveTimes times = {}, SourceWriteLimits limits = {});
    // The staging folder goes with the drop, whatever it still holds.
    ~SourceWrittenDrop() override;
    SourceWrittenDrop(const SourceWrittenDrop&) = delete;
    SourceWrittenDrop& operator=(const SourceWrittenDrop&) = delete;

    bool Save(const FileSavedEvent& onSaved, const FileNotSavedEvent& onNotSaved) override;

    // From any thread: the source has finished writing (its answer came, Ark's job ended). With
    // an error, nothing of the drop is moved out and what the source left is named instead.
    void SourceDone(const std::string& error = {});

    // Empty when the staging folder could not be made.
    std::string StagingPath() const;

private:
    bool MakeStaging(const std::string& targetFolder, SourceWriteLimits limits);
    void BeginDirectSave(const platform::XdndSource& source);
    void TakeAnswer();
    bool WaitUntilWritten();
    bool LingerForLateMembers();
    int MoveOut(const FileSavedEvent& onSaved, const FileNotSavedEvent& onNotSaved);
    void TellProgress();
    bool OutOfBounds();

    platform::SourceWrittenOffer offer_;
    DirectSaveTimes times_;
    std::unique_ptr<StagingFolder> staging_;
    std::unique_ptr<StagingWatch> watch_;
    std::unique_ptr<ProcessActivity> source_;  // the process showing the drag's window, when known
    std::unique_ptr<SourceWriteBounds> bounds_;
    std::string program_;                      // the source program's name, for a message
    std::optional<std::string> outOfBounds_;   // why the drop was cancelled
    std::string failure_;
    QString name_;  // what the source calls the file
    std::shared_ptr<platform::DirectSaveAnswer> answer_;
    std::chrono::steady_clock::time_point requested_;
    std::string silence_;         // what the source said, for a drop that ends up empty
    bool answered_ = false;
    bool expectEntries_ = true;   // whether the answer promises that entries are coming
    bool moveFailed_ = false;
    std::uint64_t movedBytes_ = 0, toldBytes_ = 0;

    std::mutex doneMutex_;
    std::optional<std::string> done_;  // the source's error, empty for none
    std::chrono::steady_clock::time_point doneAt_;
};
