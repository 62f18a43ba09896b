/*
 * Runs HTTP transfers through libcurl, either on the calling thread or on a detached worker. Both
 * ways end in Perform, which checks the input, sets up one curl handle, runs it and turns the
 * outcome into a WebResult. For polled requests Start creates a State shared by the owner's
 * WebRequest and the worker: the owner sets the abort flag and reads the progress, the worker
 * writes the result and then sets done. A registry of running workers lets the exit handler ask
 * them to stop and wait briefly for them.
 */
#include "platform/WebRequest.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace platform {

// Start fills the request fields before the worker exists and nothing changes them afterwards, so
// they need no lock; the flags that both threads touch are atomic.
struct WebRequest::State {
    std::string url;
    std::string method; // "GET" or "POST"
    std::string body;
    WebOptions options;

    std::atomic<bool> done{false};
    std::atomic<bool> abort{false};
    std::atomic<float> progress{0.f};
    WebResult result; // written by the worker before `done` is set, read by the owner after
};

namespace {

// ---------------------------------------------------------------------------------------------
// Workers still running when the program ends are asked to stop and given a moment to finish, so
// none of them is inside libcurl while the process tears down its globals.

struct WorkerRegistry {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::weak_ptr<WebRequest::State>> running;
};

WorkerRegistry& Registry();

void AbortWorkersAtExit() {
    WorkerRegistry& r = Registry();
    std::unique_lock lock(r.mutex);
    for (auto& w : r.running)
        if (auto s = w.lock()) s->abort.store(true);
    // The wait releases the mutex, which the workers need to take out their entries. After three
    // seconds the exit goes on even if some are still listed.
    r.changed.wait_for(lock, std::chrono::seconds(3), [&] { return r.running.empty(); });
}

WorkerRegistry& Registry() {
    static WorkerRegistry registry;
    // The registry is built before the handler is registered, and exit work runs in reverse order,
    // so AbortWorkersAtExit still finds the registry alive.
    static const bool registered = [] { return std::atexit(AbortWorkersAtExit) == 0; }();
    (void)registered;
    return registry;
}

// The web library's global set-up, once for the process; it is not thread-safe, so it runs before
// the first worker starts.
void InitCurl() {
    static const bool done = [] { return curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; }();
    (void)done;
}

// ---------------------------------------------------------------------------------------------

bool HasControlOrSpace(const std::string& s) {
    return std::any_of(s.begin(), s.end(), [](char c) {
        // Without the cast, bytes from 0x80 up would be negative where char is signed and would
        // count as control characters; as it is, UTF-8 bytes pass.
        const auto u = static_cast<unsigned char>(c);
        return u <= 0x20 || u == 0x7f;
    });
}

bool HasLineBreak(const std::string& s) {
    // A line break would end a header early and begin another; a zero byte would cut the text
    // short, since libcurl takes it as a C string.
    return s.find_first_of("\r\n") != std::string::npos || s.find('\0') != std::string::npos;
}

std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// Removes every trace of the address (which may carry a token) from an error text.
std::string Scrub(std::string text, const std::string& url) {
    auto eraseAll = [&](const std::string& what) {
        if (what.empty()) return;
        for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p))
            text.replace(p, what.size(), "<address>");
    };
    eraseAll(url);
    const size_t q = url.find('?');
    if (q != std::string::npos) eraseAll(url.substr(q + 1));
    return text;
}

struct Transfer {
    WebRequest::State* state = nullptr; // none for a blocking request
    std::string* body = nullptr;
    std::size_t maxBytes = 0;
    bool tooLarge = false;
};

size_t OnWrite(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    // CURLOPT_MAXFILESIZE_LARGE stops a reply whose announced size is too big; this check counts
    // the bytes that arrive, so it also holds when no size was announced. With a cap of 10 and 8
    // bytes held, a chunk of 2 is taken and one of 3 ends the transfer.
    if (t->body->size() + n > t->maxBytes) {
        t->tooLarge = true;
        return 0; // ends the transfer with a write error
    }
    t->body->append(data, n);
    return n;
}

int OnProgress(void* user, curl_off_t dlTotal, curl_off_t dlNow, curl_off_t, curl_off_t) {
    auto* t = static_cast<Transfer*>(user);
    if (!t->state) return 0;
    // The total is 0 while the size is unknown, and the stored progress then stays as it is. With
    // 3 of 4 MiB received it becomes 0.75.
    if (dlTotal > 0) {
        const float p = static_cast<float>(static_cast<double>(dlNow) / static_cast<double>(dlTotal));
        t->state->progress.store(std::clamp(p, 0.f, 1.f));
    }
    // A non-zero return makes libcurl stop with CURLE_ABORTED_BY_CALLBACK, which Perform reports
    // as Aborted. An abort therefore takes effect at the next callback, not at once.
    return t->state->abort.load() ? 1 : 0;
}

std::string NoProxyList() {
    std::string list = "localhost,127.0.0.1,::1";
    for (const char* name : {"no_proxy", "NO_PROXY"}) {
        const char* v = std::getenv(name);
        if (v && *v) {
            list += ",";
            list += v;
            break;
        }
    }
    return list;
}

WebResult Failure(WebError kind, std::string text) {
    WebResult r;
    r.kind = kind;
    r.error = std::move(text);
    return r;
}

// The input checks come before the curl handle and the header list exist, so their early returns
// have nothing to free.
WebResult Perform(const std::string& url, const std::string& method, const std::string& body, const WebOptions& options,
                  WebRequest::State* state) {
    if (!WebRequest::IsAllowedAddress(url))
        return Failure(WebError::BadAddress, "only http and https addresses are allowed");
    if (HasLineBreak(options.contentType)) return Failure(WebError::BadAddress, "malformed content type");
    for (const auto& [name, value] : options.headers)
        if (name.empty() || HasLineBreak(name) || name.find(':') != std::string::npos || HasLineBreak(value))
            return Failure(WebError::BadAddress, "malformed request header");

    InitCurl();
    CURL* curl = curl_easy_init();
    if (!curl) return Failure(WebError::Network, "cannot start a transfer");

    WebResult result;
    Transfer transfer;
    transfer.state = state;
    // The body gathers directly in result.text; a failure replaces the whole result below, so a
    // partial body is not returned.
    transfer.body = &result.text;
    transfer.maxBytes = options.maxBytes > 0 ? options.maxBytes : WebOptions::kDefaultMaxBytes;
    const long timeoutMs = options.timeoutMs > 0 ? options.timeoutMs : WebOptions::kDefaultTimeoutMs;
    const std::string noProxy = NoProxyList();

    curl_slist* headers = nullptr;
    if (!options.contentType.empty())
        headers = curl_slist_append(headers, ("Content-Type: " + options.contentType).c_str());
    for (const auto& [name, value] : options.headers)
        headers = curl_slist_append(headers, (name + ": " + value).c_str());

    char errorBuffer[CURL_ERROR_SIZE] = {0};
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    // With 0 or less a redirect is itself the reply: a 302 comes back with kind None and status
    // 302, which isHttpError reports. Running past the limit fails the transfer and ends as
    // Network.
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, options.maxRedirects > 0 ? 1L : 0L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, static_cast<long>(std::max(0, options.maxRedirects)));
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, timeoutMs);
    curl_easy_setopt(curl, CURLOPT_NOPROXY, noProxy.c_str());
    curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "Pelmora");
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(transfer.maxBytes));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &OnWrite);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    // Progress calls are off by default; without this line OnProgress would not run and Abort
    // could not stop the transfer.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &OnProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
    if (headers) curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    if (method == "POST") {
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
        // libcurl keeps this pointer rather than a copy, so the body must live until the transfer
        // ends. The size set above lets it hold zero bytes.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
    } else {
        curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    }

    const CURLcode code = curl_easy_perform(curl);
    // Every HTTP status counts as a reply here: a 404 gives kind None with status 404.
    if (code == CURLE_OK) {
        long status = 0;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        result.status = static_cast<int>(status);
        char* type = nullptr;
        if (curl_easy_getinfo(curl, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type) result.contentType = type;
    } else {
        std::string text = errorBuffer[0] ? std::string(errorBuffer) : std::string(curl_easy_strerror(code));
        text = Scrub(std::move(text), url);
        WebError kind = WebError::Network;
        // Checked first because a refusal by OnWrite arrives as CURLE_WRITE_ERROR, which would
        // otherwise be reported as Network.
        if (transfer.tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
            kind = WebError::TooLarge;
            text = "the reply is larger than " + std::to_string(transfer.maxBytes) + " bytes";
        } else if (code == CURLE_OPERATION_TIMEDOUT) {
            kind = WebError::Timeout;
        } else if (code == CURLE_ABORTED_BY_CALLBACK) {
            kind = WebError::Aborted;
            text = "aborted";
        } else if (code == CURLE_UNSUPPORTED_PROTOCOL || code == CURLE_URL_MALFORMAT) {
            kind = WebError::BadAddress;
        }
        result = Failure(kind, std::move(text));
    }
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    return result;
}

} // namespace

bool WebRequest::IsAllowedAddress(const std::string& url) {
    if (HasControlOrSpace(url)) return false;
    const size_t sep = url.find("://");
    if (sep == std::string::npos) return false;
    const std::string scheme = Lower(url.substr(0, sep));
    if (scheme != "http" && scheme != "https") return false;
    const size_t hostStart = sep + 3;
    if (hostStart >= url.size()) return false;
    const char c = url[hostStart];
    return c != '/' && c != '?' && c != '#';
}

std::string WebRequest::PercentEncode(const std::string& s) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    out.reserve(s.size() * 3);
    for (char ch : s) {
        const auto c = static_cast<unsigned char>(ch);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
            c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            // The unsigned value keeps both indexes within 0..15: the byte 0xC3 becomes "%C3". A
            // space becomes "%20", not '+'.
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string WebRequest::EncodeForm(const Fields& fields) {
    std::string body;
    for (const auto& [name, value] : fields) {
        // Each pair adds at least '=', so a non-empty body means that a pair came before, even one
        // with an empty name. The pairs (a, "1 2") and (b, "3") give "a=1%202&b=3".
        if (!body.empty()) body += '&';
        body += PercentEncode(name);
        body += '=';
        body += PercentEncode(value);
    }
    return body;
}

WebResult WebRequest::Get(const std::string& url, const WebOptions& options) {
    return Perform(url, "GET", {}, options, nullptr);
}

WebResult WebRequest::PostForm(const std::string& url, const Fields& fields, const WebOptions& options) {
    return Perform(url, "POST", EncodeForm(fields), options, nullptr);
}

std::shared_ptr<WebRequest> WebRequest::SendGet(const std::string& url, const WebOptions& options) {
    return Start(url, "GET", {}, options);
}

std::shared_ptr<WebRequest> WebRequest::SendPostForm(const std::string& url, const Fields& fields,
                                                     const WebOptions& options) {
    return Start(url, "POST", EncodeForm(fields), options);
}

std::shared_ptr<WebRequest> WebRequest::Start(std::string url, std::string method, std::string body,
                                              const WebOptions& options) {
    auto state = std::make_shared<State>();
    state->url = std::move(url);
    state->method = std::move(method);
    state->body = std::move(body);
    state->options = options;
    std::shared_ptr<WebRequest> request(new WebRequest(state));

    if (!IsAllowedAddress(state->url)) {
        // Refused before any work: done at once, no worker.
        state->result = Perform(state->url, state->method, state->body, state->options, nullptr);
        state->progress.store(1.f);
        state->done.store(true);
        return request;
    }

    InitCurl(); // here, before any worker: the set-up is not thread-safe
    WorkerRegistry& registry = Registry();
    {
        std::lock_guard lock(registry.mutex);
        // Listed before the thread starts, so the worker's own removal cannot come before the
        // entry.
        registry.running.push_back(state);
    }
    try {
        std::thread([state] {
            WebResult r = Perform(state->url, state->method, state->body, state->options, state.get());
            state->result = std::move(r);
            state->progress.store(1.f);
            // Set after the result: this release store pairs with the acquire load in isDone, so
            // an owner that sees done also sees the finished result.
            state->done.store(true, std::memory_order_release);
            // The entry goes only after Perform has left libcurl; an empty list is what
            // AbortWorkersAtExit waits for.
            WorkerRegistry& reg = Registry();
            std::lock_guard lock(reg.mutex);
            auto& v = reg.running;
            v.erase(std::remove_if(
                        v.begin(), v.end(),
                        [&](const std::weak_ptr<State>& w) {
                auto s = w.lock();
                return !s || s == state;
                        }),
                    v.end());
            reg.changed.notify_all();
        }).detach();
    } catch (const std::exception& e) {
        {
            std::lock_guard lock(registry.mutex);
            auto& v = registry.running;
            v.erase(
                std::remove_if(v.begin(), v.end(), [&](const std::weak_ptr<State>& w) { return w.lock() == state; }),
                v.end());
        }
        state->result = Failure(WebError::Network, std::string("cannot start a worker: ") + e.what());
        state->done.store(true);
    }
    return request;
}

WebRequest::WebRequest(std::shared_ptr<State> state) : m_state(std::move(state)) {}

WebRequest::~WebRequest() {
    if (m_state) m_state->abort.store(true);
}

bool WebRequest::isDone() const { return m_state->done.load(std::memory_order_acquire); }

// Until the transfer has ended this gives a shared empty result, so the owner does not read what
// the worker is writing; ask again after isDone(). The later reference points into State, so keep
// the request while using it.
const WebResult& WebRequest::result() const {
    static const WebResult empty;
    return isDone() ? m_state->result : empty;
}

float WebRequest::downloadProgress() const { return isDone() ? 1.f : m_state->progress.load(); }

// Only sets the flag and does not wait; the owner still polls isDone().
void WebRequest::Abort() { m_state->abort.store(true); }

} // namespace platform
