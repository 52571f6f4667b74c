#pragma once

#include <memory>
#include <vector>

#include "domain/printing/print_design_profile.h"
#include "domain/printing/print_job_record.h"
#include "domain/printing/printing_repository.h"

namespace korvala {

// What the label editor and the devices page ask of the print store. No widget header.
class PrintingController {
public:
    explicit PrintingController(std::shared_ptr<PrintingRepository> repository) : repository_(std::move(repository)) {}

    std::vector<PrintDesignProfile> getDesignProfiles(PrintDocumentKind kind) const {
        return repository_->getDesignProfiles(kind);
    }
    void saveDesignProfile(const PrintDesignProfile& profile) const { repository_->saveDesignProfile(profile); }

    // Receipts whose delivery is uncertain, for the devices page to ask a person about.
    std::vector<PrintJobRecord> jobsAwaitingUserCheck() const { return repository_->getJobsAwaitingUserCheck(); }
    // Printed → confirmed; not printed → rejected, and the user reprints the ordinary way.
    void resolveAwaitingJob(const QString& jobId, bool printed) const {
        repository_->resolvePhysicalConfirmation(jobId, printed);
    }

private:
    const std::shared_ptr<PrintingRepository> repository_;
};

}  // namespace korvala
