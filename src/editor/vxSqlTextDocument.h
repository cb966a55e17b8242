#pragma once
// The document of the SQL editor: the text document with the folding
// regions of SQL. One region per statement, as the script splitter delimits
// statements for the dialect (from its first character through its
// separator), and one sub-region per parenthesised SELECT inside a statement
// when the text inside the parentheses begins on another visual line than
// the statement (an unclosed "(" runs to the end of the statement).
// Parentheses are matched on the scanner's tokens, so those inside strings
// and comments do not count.
//
// The regions are found in the background 300 ms after the last change
// (TvxBackgroundJob): the snapshot is the text, a scanner of the dialect and
// the editor's word-wrap breaks; the worker returns plain ranges, and the main
// thread turns them into regions, keeping every region that did not change
// (and so its folded state). A large script has tens of thousands of
// regions: they are put in place a slice at a time, one slice per turn of
// the event loop (RegionSliceSize ranges, and no more than a few
// milliseconds), into a list of their own that replaces the region list
// once complete. An edit, or any other change of the region list, before
// then drops what was made and the regions are searched again.

#include "editor/vxBackgroundJob.h"
#include "editor/vxTextDocument.h"

#include <QString>

#include <memory>
#include <vector>

class QObject;
class TvxBaseScanner;
class TvxBaseSyntaxProvider;
class TvxSqlTextColorizer;

// A region as the background parse finds it: 1-based, end included.
struct TvxSqlRegionSpec
{
    qint32 RegionBegin = 0;
    qint32 RegionEnd = 0;
    bool Subregion = false;

    friend bool operator==(const TvxSqlRegionSpec &A, const TvxSqlRegionSpec &B) = default;
};

// What the region parse runs on.
struct TvxSqlRegionSnapshot
{
    // The text, or where the worker copies it from when Text is empty.
    QString Text;
    std::shared_ptr<const TvxTextSource> Source;
    std::unique_ptr<TvxBaseScanner> Scanner;
    bool IsSupportCTE = false;
    // 1-based offsets where word wrap starts a visual line inside a text line.
    std::vector<qint32> WrapOffsets;
};

// The statement and sub-query regions of the snapshot's text, in text order
// (each statement followed by its sub-queries); empty once cancelled. A
// finished parse drops the snapshot's text and scanner.
std::vector<TvxSqlRegionSpec> vxFindSqlRegions(TvxSqlRegionSnapshot &ASnapshot, const TvxJobCancel &ACancel);

class TvxSqlTextDocument : public TvxTextDocument
{
public:
    // AColorizer (not owned) must outlive the document; the document attaches
    // itself to it. AScheduler: nil for the default (Qt timers, a thread pool).
    explicit TvxSqlTextDocument(IvxTextDocumentEditor *ATextEditor, TvxSqlTextColorizer *AColorizer = nullptr,
                                IvxJobScheduler *AScheduler = nullptr);
    ~TvxSqlTextDocument() override;

    TvxSqlTextColorizer *SqlColorizer() const { return fSqlTextColorizer; }

    // The dialect of the regions: the one set here (by the editor), else the
    // colorizer's. Not owned; dropped when the provider is destroyed.
    TvxBaseSyntaxProvider *SyntaxProvider() const;
    void SetSyntaxProvider(TvxBaseSyntaxProvider *AValue);

    // Regions are searched again 300 ms after the last request (the
    // document asks on every change while it parses text regions).
    void RefreshTextRegions() override;
    // Searches at once, without the delay.
    void ParseRegionsNow();
    // A search waiting, running, or its regions still being put in place.
    bool IsRegionParsePending() const { return !fRegionsJob->IsIdle() || fLanding != nullptr; }
    // The ranges a slice turns into regions (at least 1). A result with no
    // more than that is put in place at once.
    static constexpr int cRegionSliceSize = 4096;
    int RegionSliceSize() const { return fRegionSliceSize; }
    void SetRegionSliceSize(int AValue) { fRegionSliceSize = AValue > 1 ? AValue : 1; }

private:
    struct TLanding;
    void ApplyRegions(std::vector<TvxSqlRegionSpec> &&ARegions);
    // Puts the next slice of a landing result in place.
    void LandRegions();
    // Frees the regions a landing made and forgets it.
    void DropLanding();
    void ProviderDestroying(QObject *ASender);

    TvxSqlTextColorizer *fSqlTextColorizer;
    TvxBaseSyntaxProvider *fSyntaxProvider = nullptr;
    std::unique_ptr<TvxBackgroundJob<std::vector<TvxSqlRegionSpec>>> fRegionsJob;
    std::unique_ptr<TLanding> fLanding;
    // Fires once per slice, on the next turn of the event loop.
    std::unique_ptr<IvxJobTimer> fLandingTimer;
    int fRegionSliceSize = cRegionSliceSize;
};
