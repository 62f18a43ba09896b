#pragma once
// Where the reports that the player must hear of go: every Engine::ReportError lands here, from
// any layer and any thread. A report is a full line and a short sentence for the player:
//   - the line is appended with its time to the log file in the data folder (when one is set),
//   - the line is one line on stderr (when echoing: the binary always echoes),
//   - and the sentence is handed to the on-screen banner (ErrorBanner) in a window. A report
//     that brings no sentence of its own shows kGeneralNotice.
// A report equal to one of the last few is not repeated while nothing has been mended: once a
// standing fault is cleared, what comes after is news and is reported again.
//
// A fault is what makes the run fail while it stands, named by its owner under a key: work not
// saved yet (the store), a table the game cannot start without. A run that ends with a fault
// standing has lost work or could not play: the binary names each and exits with kFaultExit.
// The banner shows the sentence of every standing fault.
#include <functional>
#include <string>
#include <vector>

namespace engine {

class ErrorLog {
public:
    static constexpr int kFaultExit = 3;
    // The sentence a player reads for a report or a fault that brings none of its own.
    static constexpr const char* kGeneralNotice = "문제가 생겼습니다. 자세한 내용은 기록 파일에 남겼습니다.";

    // The log file (appended to; a file above 1 MB is moved to "<file>.1" first). Empty: none.
    // In the data folder it is written only while the folder's lock holds (HeldFolder).
    static void SetFile(const std::string& path);
    static std::string file();
    // One line on stderr for every report.
    static void SetEcho(bool echo);
    // Takes the players' sentences of the reports not yet shown on screen, oldest first (at most
    // the last 16 are held).
    static std::vector<std::string> TakeNotices();
    // Every report of this run, oldest first (at most the last 256).
    static std::vector<std::string> reports();

    // Sets the fault `key` to `what`, with the sentence the player reads while it stands (empty:
    // kGeneralNotice); an empty `what` clears it (the work is saved now).
    static void SetFault(const std::string& key, const std::string& what, const std::string& notice = "");
    // The faults standing right now, one text per key.
    static std::vector<std::string> faults();
    // Their sentences for the player, in the same order, each once: faults that bring one sentence
    // (two boards waiting for the one cloud folder) are one fault to the player.
    static std::vector<std::string> faultNotices();

    // Called by Report with the finished line and the player's sentence (empty: kGeneralNotice).
    static void Add(const std::string& line, const std::string& notice = "");
    // A report of `where`: the line "where: what" is added, then handed to the sink (tests), if any.
    // Engine::ReportError is this.
    static void Report(const std::string& where, const std::string& what, const std::string& notice = "");
    static void SetSink(std::function<void(const std::string&)> sink);
    // Tells a lost lock on the data folder that a write has just met (HeldFolder::TakeLoss), once:
    // a report, and a fault that stands for the rest of the run.
    static void ReportFolderLoss();

    // Tests: forgets everything (file, echo, notices, faults).
    static void Reset();
};

} // namespace engine
