#pragma once

#include <memory>
#include <vector>

#include "domain/printing/print_design_profile.h"
#include "domain/printing/print_job_record.h"
#include "domain/printing/printing_repository.h"

namespace korvala {

// A receipt that never reached a printer, as the devices page lists it.
struct FailedPrintJobRow {
    QString jobId;
    // "Fiş" and the document's number when it has one.
    QString title;
    // When it was queued, local "dd.MM.yyyy HH:mm", and why it failed.
    QString detail;
    bool operator==(const FailedPrintJobRow&) const = default;
};

// The receipts among `jobs` that are `failed` (their bytes never left), in the given order.
std::vector<FailedPrintJobRow> failedReceiptRows(const std::vector<PrintJobRecord>& jobs);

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
    // Failed receipts that can be sent again, newest first.
    std::vector<FailedPrintJobRow> failedReceipts() const { return failedReceiptRows(repository_->getFailedJobs()); }
    // Printed → confirmed; not printed → rejected, and the user reprints the ordinary way.
    void resolveAwaitingJob(const QString& jobId, bool printed) const {
        repository_->resolvePhysicalConfirmation(jobId, printed);
    }

private:
    const std::shared_ptr<PrintingRepository> repository_;
};

}  // namespace korvala
