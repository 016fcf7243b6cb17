#include "convert/pdf_page_reader.h"

#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

std::atomic<int> documents_running{0};

bool stop_requested(const std::atomic<int> *stop) { return stop && stop->load(std::memory_order_relaxed) != 0; }

QByteArray page_text(const CorvanePdfText &library, const PdfDocument &document, int index) {
  QByteArray text;
  library.page_text(
      document.get(), index,
      [](void *context, const char *piece, size_t size) {
        static_cast<QByteArray *>(context)->append(piece, static_cast<qsizetype>(size));
      },
      &text);
  return text;
}

// What a reading thread and its caller share. The thread owns a share of it and of the
// document it reads, so a page its caller stopped waiting for is finished, and everything
// freed, without the caller.
struct PageTurn {
  std::mutex lock;
  std::condition_variable work;   // to the thread: a document to read, or leave
  std::condition_variable ended;  // to the caller: the document is read
  const CorvanePdfText *library = nullptr;
  PdfDocument document;
  int pages = 0;
  const std::function<bool(const QByteArray &text)> *take_page = nullptr;
  const std::atomic<int> *stop = nullptr;
  bool asked = false;
  bool leave = false;
  PagesRead read;
};

// A whole document at a time, each page handed on here: the caller sleeps until the document
// is read (or its bounds end the wait), instead of waking for each page's text.
void read_documents(const std::shared_ptr<PageTurn> &turn) {
  std::unique_lock<std::mutex> hold(turn->lock);
  for (;;) {
    turn->work.wait(hold, [&] { return turn->asked || turn->leave; });
    if (!turn->asked) return;
    const CorvanePdfText &library = *turn->library;
    PdfDocument document = turn->document;
    while (turn->read.taken < turn->pages && !turn->leave) {
      if (stop_requested(turn->stop)) {
        turn->read.end = PagesEnd::stopped;
        break;
      }
      hold.unlock();
      const QByteArray text = page_text(library, document, turn->read.taken);
      hold.lock();
      // A caller that stopped waiting has gone on with the output: nothing more goes to it.
      if (turn->leave) break;
      ++turn->read.taken;
      if (!(*turn->take_page)(text)) {
        turn->read.end = PagesEnd::refused;
        break;
      }
    }
    document.reset();  // closed (when ours was the last share) before the document counts as read
    turn->document.reset();
    turn->take_page = nullptr;
    turn->stop = nullptr;
    turn->asked = false;
    documents_running.fetch_sub(1);
    // Told after the lock is let go, so that the caller does not wake only to wait for it.
    hold.unlock();
    turn->ended.notify_all();
    hold.lock();
    if (turn->leave) return;
  }
}

// The reading thread of the thread that asks, kept from document to document: a thread of its
// own for each page cost about a third of the time of reading small PDFs (a new thread's start,
// its first allocations, its end).
class PageReader {
 public:
  ~PageReader() { let_go(); }

  // The thread's turn, started when there is none; null when no thread can be had.
  PageTurn *turn() {
    if (turn_) return turn_.get();
    try {
      auto turn = std::make_shared<PageTurn>();
      thread_ = std::thread(read_documents, turn);
      turn_ = std::move(turn);
    } catch (const std::system_error &) {
      return nullptr;
    }
    return turn_.get();
  }

  // The thread is told to leave once its page is read. An idle one is waited for; one still
  // in a page is not (it ends on its own) and the next document gets a new thread.
  void let_go() {
    if (!turn_) return;
    bool idle = false;
    {
      const std::lock_guard<std::mutex> hold(turn_->lock);
      turn_->leave = true;
      idle = !turn_->asked;
    }
    turn_->work.notify_all();
    if (idle)
      thread_.join();
    else
      thread_.detach();
    turn_.reset();
  }

 private:
  std::shared_ptr<PageTurn> turn_;
  std::thread thread_;
};

thread_local PageReader page_reader;

}  // namespace

PagesRead read_pdf_pages(const CorvanePdfText &library, const PdfDocument &document, int pages,
                         const std::atomic<int> *stop, Clock::time_point deadline,
                         const std::function<bool(const QByteArray &text)> &take_page) {
  PagesRead read;
  if (pages <= 0) return read;
  if (stop_requested(stop)) return {PagesEnd::stopped, 0};
  if (Clock::now() >= deadline) return {PagesEnd::time_bound, 0};
  PageTurn *turn = page_reader.turn();
  if (!turn) {  // no thread to be had: read them here
    for (; read.taken < pages; ++read.taken)
      if (!take_page(page_text(library, document, read.taken))) return {PagesEnd::refused, read.taken + 1};
    return read;
  }
  std::unique_lock<std::mutex> hold(turn->lock);
  turn->library = &library;
  turn->document = document;
  turn->pages = pages;
  turn->take_page = &take_page;
  turn->stop = stop;
  turn->read = {};
  turn->asked = true;
  documents_running.fetch_add(1);
  hold.unlock();
  turn->work.notify_one();
  hold.lock();
  for (;;) {
    if (!turn->asked) return turn->read;
    const PagesEnd end =
        stop_requested(stop) ? PagesEnd::stopped : Clock::now() >= deadline ? PagesEnd::time_bound : PagesEnd::all;
    if (end != PagesEnd::all) {
      // Told while the count still holds: the pages taken are the pages written.
      turn->leave = true;
      read = {end, turn->read.taken};
      hold.unlock();
      page_reader.let_go();
      return read;
    }
    turn->ended.wait_for(hold, std::chrono::milliseconds(20));
  }
}

int pdf_pages_still_read() { return documents_running.load(); }
