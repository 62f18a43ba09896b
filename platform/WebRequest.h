#pragma once
// Web requests over http and https (libcurl): a GET of text (or raw bytes) and a form POST.
//
// Two ways to use them:
// - blocking: WebRequest::Get / WebRequest::PostForm return when the transfer has ended (or timed out);
// - polled: WebRequest::SendGet / WebRequest::SendPostForm start the transfer on a worker thread and
//   return at once; the owner asks isDone() once a frame on the main thread and then reads result().
//   Nothing is called back: the worker only fills the result that the owner reads.
//
// Rules every request follows: only http:// and https:// addresses (also after a redirect),
// certificates and host names verified, the reply capped at WebOptions::maxBytes, a time-out on the
// whole transfer. Failures never throw: they come back in WebResult::error with a WebError kind.
// Addresses may carry secrets (tokens in the query): nothing here logs an address, and error
// texts never contain one.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace platform {

enum class WebError : int {
    None = 0, // a reply arrived (any HTTP status)
    BadAddress, // empty address, a scheme other than http/https, or a malformed header
    Network, // no connection: refused, unreachable, unknown host, TLS failure, broken transfer
    Timeout, // the transfer took longer than the time-out
    TooLarge, // the reply exceeded the size cap
    Aborted, // the owner aborted the request
};

struct WebResult {
    WebError kind = WebError::None;
    std::string error; // empty when a reply arrived; otherwise what went wrong
    int status = 0; // HTTP status code of the reply, 0 when none arrived
    std::string text; // the reply's body as it came (UTF-8 text or raw bytes)
    std::string contentType; // the reply's Content-Type, empty when none

    // No reply at all (the transfer failed before a status arrived).
    bool isNetworkError() const { return kind != WebError::None; }
    // A reply arrived, but its status is not 2xx.
    bool isHttpError() const { return kind == WebError::None && (status < 200 || status > 299); }
    // A reply with a 2xx status.
    bool succeeded() const { return kind == WebError::None && status >= 200 && status <= 299; }
};

struct WebOptions {
    static constexpr long kDefaultTimeoutMs = 15000;
    static constexpr std::size_t kDefaultMaxBytes = 8u * 1024u * 1024u;

    long timeoutMs = kDefaultTimeoutMs; // the whole transfer; 0 or less means the default
    std::size_t maxBytes = kDefaultMaxBytes; // size cap of the reply body; 0 means the default
    std::string contentType; // sent as the Content-Type header when not empty
    std::vector<std::pair<std::string, std::string>> headers; // extra request headers
    int maxRedirects = 5; // redirects followed (http/https only); 0 follows none
};

class WebRequest {
public:
    using Fields = std::vector<std::pair<std::string, std::string>>;

    // Blocking forms.
    static WebResult Get(const std::string& url, const WebOptions& options = {});
    // Posts the fields as application/x-www-form-urlencoded (names and values percent-encoded,
    // in the given order).
    static WebResult PostForm(const std::string& url, const Fields& fields, const WebOptions& options = {});

    // Polled forms: the transfer runs on a worker thread. An address that is refused at once
    // (bad scheme) gives a request that is already done.
    static std::shared_ptr<WebRequest> SendGet(const std::string& url, const WebOptions& options = {});
    static std::shared_ptr<WebRequest> SendPostForm(const std::string& url, const Fields& fields,
                                                    const WebOptions& options = {});

    // The body of a form post: name=value pairs joined by '&', percent-encoded.
    static std::string EncodeForm(const Fields& fields);
    // Every byte but ASCII letters, digits and "-_.~" as %XX (upper-case hex).
    static std::string PercentEncode(const std::string& s);
    // True for an address with the http or https scheme and a host.
    static bool IsAllowedAddress(const std::string& url);

    WebRequest(const WebRequest&) = delete;
    WebRequest& operator=(const WebRequest&) = delete;
    // Dropping a running request aborts it; the worker finishes on its own and touches nothing
    // of the owner.
    ~WebRequest();

    // True once the transfer has ended (reply, failure or abort).
    bool isDone() const;
    // The outcome; meaningful once isDone() is true (before that an empty result).
    const WebResult& result() const;
    // Share of the reply received so far, 0..1 (0 while the size is unknown; 1 when done).
    float downloadProgress() const;
    // Ends the transfer early; the result becomes an Aborted failure unless it had already ended.
    void Abort();

    struct State; // shared between the owner and the worker

private:
    explicit WebRequest(std::shared_ptr<State> state);
    static std::shared_ptr<WebRequest> Start(std::string url, std::string method, std::string body,
                                             const WebOptions& options);
    std::shared_ptr<State> m_state;
};

} // namespace platform
