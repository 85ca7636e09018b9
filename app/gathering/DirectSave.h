#pragma once
// A drop whose files the source program writes itself (X direct save, Ark): begun at the drop with a fresh staging
// folder in the target folder, finished on the save queue's thread by waiting for the source,
// renaming what the staging folder holds into the target folder once it is written, and
// watching a while longer for entries that come late.
#include <chrono>
#include <memory>
#include <string>

#include <QString>

#include "app/saving/NewFiles.h"
#include "app/saving/WrittenBySource.h"
#include "platform/x11/SourceWrittenOffer.h"
#include "platform/x11/XdndDirectSave.h"

class StagingFolder;

// How long the steps wait. A source may answer late, write before or after answering (even
// after answering "E"), or never. The folder is looked at four times within each settle time.
struct DirectSaveTimes {
    std::chrono::milliseconds answer{30000};     // for the source's answer
    std::chrono::milliseconds firstEntry{15000};  // after the answer, for anything to appear
    std::chrono::milliseconds quiet{1000};       // with nothing changing before the entries count as written
    std::chrono::milliseconds settled{150};      // the same, once no program holds a file there open
    // The same again for a staging folder that holds files alone: a file closed is written, and
    // an archiver sets its time right after closing it.
    std::chrono::milliseconds filesSettled{30};
};

class SourceWrittenDrop : public WrittenBySource {
public:
    // At the drop, inside the drop event: makes the staging folder and asks the source to write
    // there (Ark is asked later, on the saving thread). A failure is kept and told when the drop
    // is saved.
    SourceWrittenDrop(const platform::SourceWrittenOffer& offer, const std::string& targetFolder,
                      DirectSaveTimes times = {});
    // A direct save whose source window and drop time are known.
    SourceWrittenDrop(const platform::XdndSource& source, bool offersBytes, const std::string& targetFolder,
                      DirectSaveTimes times = {});
    // The staging folder goes with the drop, whatever it still holds.
    ~SourceWrittenDrop() override;
    SourceWrittenDrop(const SourceWrittenDrop&) = delete;
    SourceWrittenDrop& operator=(const SourceWrittenDrop&) = delete;

    bool Save(const FileSavedEvent& onSaved, const FileNotSavedEvent& onNotSaved) override;

    // Empty when the staging folder could not be made.
    std::string StagingPath() const;

private:
    bool MakeStaging(const std::string& targetFolder);
    void BeginDirectSave(const platform::XdndSource& source);
    bool WaitForSource(std::string& silence);
    int MoveOutWhenWritten(const FileSavedEvent& onSaved, const FileNotSavedEvent& onNotSaved);

    platform::SourceWrittenOffer offer_;
    DirectSaveTimes times_;
    std::unique_ptr<StagingFolder> staging_;
    std::string failure_;
    QString name_;  // what the source calls the file
    std::shared_ptr<platform::DirectSaveAnswer> answer_;
};
