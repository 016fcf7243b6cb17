#include "convert/pdf_page_reader.h"

#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

std::atomic<int> pages_running{0};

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
  std::condition_variable work;   // to the thread: a page to read, or leave
  std::condition_variable ended;  // to the caller: the page is read
  const CorvanePdfText *library = nullptr;
  PdfDocument document;
  int index = -1;
  bool asked = false;
  bool done = false;
  bool leave = false;
  QByteArray text;
};

void read_pages(const std::shared_ptr<PageTurn> &turn) {
  std::unique_lock<std::mutex> hold(turn->lock);
  for (;;) {
    turn->work.wait(hold, [&] { return turn->asked || turn->leave; });
    if (!turn->asked) return;
    const CorvanePdfText &library = *turn->library;
    const PdfDocument document = turn->document;
    const int index = turn->index;
    hold.unlock();
    QByteArray text = page_text(library, document, index);
    hold.lock();
    turn->text = std::move(text);
    turn->document.reset();
    turn->asked = false;
    turn->done = true;
    pages_running.fetch_sub(1);
    turn->ended.notify_all();
    if (turn->leave) return;
  }
}

// The reading thread of the thread that asks, kept from page to page and document to
// document: a thread of its own for each page cost about a third of the time of reading
// small PDFs (a new thread's first allocations, its start and end).
class PageReader {
 public:
  ~PageReader() { let_go(); }

  // The thread's turn, started when there is none; null when no thread can be had.
  PageTurn *turn() {
    if (turn_) return turn_.get();
    try {
      auto turn = std::make_shared<PageTurn>();
      thread_ = std::thread(read_pages, turn);
      turn_ = std::move(turn);
    } catch (const std::system_error &) {
      return nullptr;
    }
    return turn_.get();
  }

  // The thread is told to leave once its page is read. An idle one is waited for; one still
  // in a page is not (it ends on its own) and the next page gets a new thread.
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

std::optional<QByteArray> read_pdf_page(const CorvanePdfText &library, const PdfDocument &document, int index,
                                        const std::atomic<int> *stop, Clock::time_point deadline) {
  PageTurn *turn = page_reader.turn();
  if (!turn) return page_text(library, document, index);  // no thread to be had: read it here
  pages_running.fetch_add(1);
  std::unique_lock<std::mutex> hold(turn->lock);
  turn->library = &library;
  turn->document = document;
  turn->index = index;
  turn->asked = true;
  turn->done = false;
  turn->work.notify_one();
  while (!turn->done) {
    if ((stop && stop->load(std::memory_order_relaxed) != 0) || Clock::now() >= deadline) {
      hold.unlock();
      page_reader.let_go();
      return std::nullopt;
    }
    turn->ended.wait_for(hold, std::chrono::milliseconds(20));
  }
  return std::move(turn->text);
}

int pdf_pages_still_read() { return pages_running.load(); }
