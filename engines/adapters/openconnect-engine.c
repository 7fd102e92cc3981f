/*
 * openconnect as the bundle ships it: an AnyConnect-compatible client on
 * libopenconnect that the application drives over two local TCP
 * connections instead of a terminal.
 *
 *   openconnect URL [--verbose] --vek-port-cmd-fd PORT
 *               --vek-port-cmd-fd-write PORT --script PATH [--no-dtls]
 *               --reconnect-timeout SECONDS
 *
 * The helper tool starts it for the application, with root as effective
 * user and the caller as real user. The library does the protocol, TLS and
 * DTLS; this program opens the tun device itself and hands the library its
 * descriptor, so the library never runs a script: the network set-up is
 * sent to the application as script variables and runs there. The script
 * path of the command line is therefore never executed.
 *
 * The command connection carries, as text lines:
 *   from here   ">REQUEST_TRUSTED_CA_CERTIFICATES", ">REQUEST_USERNAME",
 *               ">REQUEST_PASSWORD", ">REQUEST_TO_TRUST_CERTIFICATE",
 *               ">VPNC_SCRIPT_START" and ">VPNINFO_PROGRESS <payload>"
 *   answers     one line each ("yes" trusts a certificate; the script
 *               answers are ">VPNC_SCRIPT_OK" and ">VPNC_SCRIPT_FAILED");
 *               the trusted CAs come as PEM lines ended by
 *               ">TRUSTED_CA_CERTIFICATES_END". One empty line after an
 *               answer is dropped: the application ends its answers that
 *               way.
 * The status connection takes "s"; the traffic counters then come as the
 * progress payload ">VEKSTATS <received>,<sent>". SIGTERM ends the run.
 *
 * The server's certificate is checked against the system's CAs and the
 * CAs the application sends (those of its configuration); only when that
 * fails is the application asked.
 */

#define _GNU_SOURCE

#include "openconnect-engine-input.h"

#include <openconnect.h>

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <linux/if.h>
#include <linux/if_tun.h>
#include <netinet/in.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

#define PROGRESS_PREFIX ">VPNINFO_PROGRESS "
#define CA_END ">TRUSTED_CA_CERTIFICATES_END"
/* Longer answers than this are no credential or script answer. */
/* The configuration's CA file is at most 256,000 bytes; PEM lines are
 * re-encoded by the application, so allow some room. */
#define MAX_CA_BYTES (512 * 1024)
#define MAX_PROGRESS 4096
#define DTLS_ATTEMPT_PERIOD 60

static struct {
    struct openconnect_info *vpninfo;
    int cmd_fd;
    int status_fd;
    int verbose;
    struct line_reader answers;
    /* Set when the application refused the server's certificate: the
     * run then ends without an error of its own. */
    int certificate_refused;
    int tun_fd;
    char tun_name[IFNAMSIZ];
    /* The server's address of the connect run, for the runs after it. */
    char gateway[64];
} engine = {.cmd_fd = -1, .status_fd = -1, .tun_fd = -1};

/* Written by the signal handlers. */
static volatile sig_atomic_t terminating;
static volatile sig_atomic_t mainloop_running;
static volatile int library_commands = -1;
static volatile int status_socket = -1;
static volatile int command_socket = -1;

static void fail(const char *format, ...) __attribute__((format(printf, 1, 2), noreturn));

static int write_all(int fd, const char *data, size_t length);

/* Ends the run with an error: on standard error, and to the application
 * as a fatal error once its command connection is up. */
static void fail(const char *format, ...)
{
    static int failing;
    char message[512];
    va_list arguments;
    va_start(arguments, format);
    vsnprintf(message, sizeof message, format, arguments);
    va_end(arguments);
    fprintf(stderr, "openconnect: %s\n", message);
    if (engine.cmd_fd >= 0 && !failing && !terminating) {
        failing = 1;
        char line[sizeof message + 64];
        const int length = snprintf(line, sizeof line, ">VPNINFO_PROGRESS >VEKERR %s\n", message);
        if (length > 0)
            (void)write_all(engine.cmd_fd, line, (size_t)length < sizeof line ? (size_t)length : sizeof line - 1);
    }
    exit(1);
}

/* ---- command line ---- */

static void usage(void) __attribute__((noreturn));

static void usage(void)
{
    fail("usage: openconnect https://HOST[:PORT]/ [--verbose] --vek-port-cmd-fd PORT "
         "--vek-port-cmd-fd-write PORT --script PATH [--no-dtls] --reconnect-timeout SECONDS");
}

/* ---- identity ---- */

/* The helper tool keeps the caller as real user. Shells and some library
 * code drop an effective user that differs from the real one; root
 * becomes the real user too, and the caller stays the saved user, so the
 * caller may still send this process its signals. */
static void settle_identity(void)
{
    if (geteuid() != 0)
        return;
    const uid_t caller = getuid();
    const gid_t caller_group = getgid();
    if (setresgid(0, 0, caller_group) != 0 || setresuid(0, 0, caller) != 0)
        fail("cannot settle its user: %s", strerror(errno));
    /* Nobody but root may look into this process or its memory. */
    prctl(PR_SET_DUMPABLE, 0);
}

/* ---- signals ---- */

static void on_terminate(int signal)
{
    (void)signal;
    const int saved = errno;
    terminating = 1;
    if (library_commands >= 0) {
        const char cancel = OC_CMD_CANCEL;
        (void)!write(library_commands, &cancel, 1);
    }
    errno = saved;
}

/* While the library's main loop runs, each status request ("s") becomes
 * the library's own statistics command, and the end of the command
 * connection (the application is gone) ends the run. */
static void on_socket_readable(int signal)
{
    (void)signal;
    const int saved = errno;
    char peek;
    if (mainloop_running && command_socket >= 0 && recv(command_socket, &peek, 1, MSG_PEEK | MSG_DONTWAIT) == 0) {
        terminating = 1;
        const char cancel = OC_CMD_CANCEL;
        (void)!write(library_commands, &cancel, 1);
    }
    char bytes[256];
    for (;;) {
        const ssize_t got = status_socket >= 0 ? read(status_socket, bytes, sizeof bytes) : -1;
        if (got <= 0)
            break;
        for (ssize_t i = 0; i < got; ++i) {
            if (bytes[i] == 's' && mainloop_running && library_commands >= 0) {
                const char stats = OC_CMD_STATS;
                (void)!write(library_commands, &stats, 1);
            }
        }
    }
    errno = saved;
}

static void install_signals(void)
{
    struct sigaction action;
    memset(&action, 0, sizeof action);
    sigemptyset(&action.sa_mask);
    action.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &action, NULL);

    /* No restart: a wait for an answer must see SIGTERM. */
    action.sa_handler = on_terminate;
    action.sa_flags = 0;
    sigaction(SIGTERM, &action, NULL);
    sigaction(SIGINT, &action, NULL);
    sigaction(SIGHUP, &action, NULL);

    action.sa_handler = on_socket_readable;
    action.sa_flags = SA_RESTART;
    sigaction(SIGIO, &action, NULL);
}

/* ---- the application's connections ---- */

static int connect_local(int port)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        fail("cannot make a socket: %s", strerror(errno));
    struct sockaddr_in address;
    memset(&address, 0, sizeof address);
    address.sin_family = AF_INET;
    address.sin_port = htons((uint16_t)port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    while (connect(fd, (const struct sockaddr *)&address, sizeof address) != 0) {
        if (errno == EINTR && !terminating)
            continue;
        fail("cannot connect to the application at 127.0.0.1:%d: %s", port, strerror(errno));
    }
    return fd;
}

/* When the application is gone, so is the purpose of the run. */
static void application_gone(void)
{
    if (mainloop_running) {
        terminating = 1;
        const char cancel = OC_CMD_CANCEL;
        (void)!write(library_commands, &cancel, 1);
        return;
    }
    fail("the application closed the command connection");
}

static int write_all(int fd, const char *data, size_t length)
{
    while (length > 0) {
        const ssize_t written = write(fd, data, length);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        data += written;
        length -= (size_t)written;
    }
    return 0;
}

/* One line to the application; control characters of outside texts never
 * break the framing. */
static void send_line(const char *prefix, const char *text)
{
    char line[MAX_PROGRESS + 64];
    size_t length = 0;
    for (const char *p = prefix; *p && length < sizeof line - 2; ++p)
        line[length++] = *p;
    for (const char *p = text; *p && length < sizeof line - 2; ++p)
        line[length++] = ((unsigned char)*p < 0x20 || *p == 0x7f) ? ' ' : *p;
    line[length++] = '\n';
    if (engine.cmd_fd < 0 || write_all(engine.cmd_fd, line, length) != 0)
        application_gone();
}

static void send_progress(const char *payload)
{
    send_line(PROGRESS_PREFIX, payload);
}

static void send_progressf(const char *format, ...) __attribute__((format(printf, 1, 2)));

static void send_progressf(const char *format, ...)
{
    char payload[MAX_PROGRESS];
    va_list arguments;
    va_start(arguments, format);
    vsnprintf(payload, sizeof payload, format, arguments);
    va_end(arguments);
    send_progress(payload);
}

/* The next line from the application, without its line end; NULL when the
 * connection ended, the line is too long or the run is being stopped. The
 * text stays valid until the next call. */
static const char *read_line(void)
{
    struct line_reader *reader = &engine.answers;
    for (;;) {
        switch (take_line(reader)) {
        case LINE_READY:
            return reader->line;
        case LINE_TOO_LONG:
            fprintf(stderr, "openconnect: an answer of the application is too long\n");
            return NULL;
        case LINE_NEED_MORE:
            break;
        }
        if (terminating)
            return NULL;
        const ssize_t got = read(engine.cmd_fd, reader->buffer + reader->buffered, line_reader_space(reader));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return NULL;
        reader->buffered += (size_t)got;
    }
}

/* Asks and waits for the one-line answer; the empty line after it is
 * dropped when it comes. */
static const char *ask(const char *request)
{
    send_line(request, "");
    const char *answer = read_line();
    engine.answers.drop_empty_line = 1;
    return answer;
}

/* ---- trusted CAs ---- */

/* The application's CAs go into a memory file that the library reads as
 * its CA file: nothing on disk, nothing anyone else could change. */
static void load_trusted_cas(void)
{
    send_line(">REQUEST_TRUSTED_CA_CERTIFICATES", "");
    const int fd = memfd_create("trusted-cas", MFD_CLOEXEC);
    if (fd < 0)
        fail("cannot keep the trusted CAs: %s", strerror(errno));
    size_t total = 0;
    int certificates = 0;
    for (;;) {
        const char *line = read_line();
        if (!line && terminating)
            exit(0);
        if (!line)
            fail("the trusted CAs did not arrive");
        if (strcmp(line, CA_END) == 0)
            break;
        const size_t length = strlen(line);
        total += length + 1;
        if (total > MAX_CA_BYTES)
            fail("the trusted CAs are too long");
        if (strcmp(line, "-----BEGIN CERTIFICATE-----") == 0)
            ++certificates;
        if (write_all(fd, line, length) != 0 || write_all(fd, "\n", 1) != 0)
            fail("cannot keep the trusted CAs: %s", strerror(errno));
    }
    if (certificates == 0) {
        close(fd);
        return;
    }
    char path[64];
    snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
    if (openconnect_set_cafile(engine.vpninfo, path) != 0)
        fail("cannot use the trusted CAs");
}

/* ---- library callbacks ---- */

static int validate_peer_certificate(void *privdata, const char *reason)
{
    (void)privdata;
    (void)reason; /* the library reports it itself */
    const char *hash = openconnect_get_peer_cert_hash(engine.vpninfo);
    if (hash)
        send_progressf("--servercert %s", hash);
    const char *answer = ask(">REQUEST_TO_TRUST_CERTIFICATE");
    if (answer && strcmp(answer, "yes") == 0)
        return 0;
    engine.certificate_refused = 1;
    return 1;
}

static int process_auth_form(void *privdata, struct oc_auth_form *form)
{
    (void)privdata;
    /* What the server says about the form, for the log ("Login failed"). */
    if (form->error)
        send_progress(form->error);
    if (form->message)
        send_progress(form->message);
    for (struct oc_form_opt *option = form->opts; option; option = option->next) {
        if (option->flags & OC_FORM_OPT_IGNORE)
            continue;
        const char *request = NULL;
        switch (option->type) {
        case OC_FORM_OPT_TEXT:
            request = ">REQUEST_USERNAME";
            break;
        case OC_FORM_OPT_PASSWORD:
            request = ">REQUEST_PASSWORD";
            break;
        case OC_FORM_OPT_HIDDEN:
        case OC_FORM_OPT_SELECT:
            /* Hidden fields and the group choice keep what the server
             * chose. */
            continue;
        default:
            send_progressf("Failed to answer the server's login form: it asks for %s",
                           option->label ? option->label : "an unsupported field");
            return OC_FORM_RESULT_ERR;
        }
        const char *answer = ask(request);
        if (!answer)
            return OC_FORM_RESULT_CANCELLED;
        const int set = openconnect_set_option_value(option, answer);
        explicit_bzero((void *)answer, strlen(answer));
        if (set != 0)
            return OC_FORM_RESULT_ERR;
    }
    return OC_FORM_RESULT_OK;
}

/* "Name: value": the library's debug output shows the HTTP headers of the
 * server, and those may carry session secrets. */
static int is_header_line(const char *line)
{
    const char *p = line;
    while ((*p >= 'A' && *p <= 'Z') || (*p >= 'a' && *p <= 'z') || (*p >= '0' && *p <= '9') || *p == '-')
        ++p;
    return p != line && p[0] == ':' && p[1] == ' ';
}

static void progress(void *privdata, int level, const char *format, ...)
{
    (void)privdata;
    if (level > (engine.verbose ? PRG_DEBUG : PRG_INFO))
        return;
    char text[MAX_PROGRESS];
    va_list arguments;
    va_start(arguments, format);
    vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    /* One progress line per line of the message. */
    char *line = text;
    while (line && *line) {
        char *next = strchr(line, '\n');
        if (next)
            *next++ = '\0';
        size_t length = strlen(line);
        while (length > 0 && (line[length - 1] == '\r' || line[length - 1] == ' '))
            line[--length] = '\0';
        /* Session cookies never leave this process. */
        const int secret = strcasestr(line, "cookie") || strcasestr(line, "webvpn=")
                           || (level >= PRG_DEBUG && is_header_line(line));
        if (length == 0 || secret) {
            /* nothing */
        } else if (engine.certificate_refused) {
            /* The application stopped the run and told the user why; what
             * the library says about the failed connection goes to the
             * log only. */
            fprintf(stderr, "%s\n", line);
        } else {
            send_progress(line);
        }
        line = next;
    }
}

static void stats(void *privdata, const struct oc_stats *stats)
{
    (void)privdata;
    send_progressf(">VEKSTATS %llu,%llu", (unsigned long long)stats->rx_bytes, (unsigned long long)stats->tx_bytes);
}

/* ---- cipher ---- */

/* The TLS layer describes a session as "(VERSION)-(KX-GROUP)-(SIGN-HASH)-
 * (CIPHER)"; the application reads "(VERSION)-(KX-SIGN)-(HASH)-(CIPHER)".
 * Any other form is passed on as it is. */
static void send_cipher(const char *description)
{
    char groups[4][64];
    const char *p = description;
    for (int i = 0; i < 4; ++i) {
        if (*p != '(')
            goto unchanged;
        const char *close = strchr(p, ')');
        if (!close || (size_t)(close - p - 1) >= sizeof groups[i])
            goto unchanged;
        memcpy(groups[i], p + 1, (size_t)(close - p - 1));
        groups[i][close - p - 1] = '\0';
        p = close + 1;
        if (i < 3 && *p++ != '-')
            goto unchanged;
    }
    if (*p != '\0' || !strchr(groups[2], '-'))
        goto unchanged;
    {
        const size_t exchange = strcspn(groups[1], "-");
        const size_t sign = strcspn(groups[2], "-");
        const char *hash = strrchr(groups[2], '-') + 1;
        send_progressf("CSTP Ciphersuite: (%s)-(%.*s-%.*s)-(%s)-(%s)", groups[0], (int)exchange, groups[1], (int)sign,
                       groups[2], hash, groups[3]);
        return;
    }
unchanged:
    send_progressf("CSTP Ciphersuite: %s", description);
}

/* ---- tun device and script ---- */

static void open_tun(int mtu)
{
    engine.tun_fd = open("/dev/net/tun", O_RDWR | O_CLOEXEC);
    if (engine.tun_fd < 0)
        fail("cannot open /dev/net/tun: %s", strerror(errno));
    struct ifreq request;
    memset(&request, 0, sizeof request);
    request.ifr_flags = IFF_TUN | IFF_NO_PI;
    strncpy(request.ifr_name, "tun%d", IFNAMSIZ - 1);
    if (ioctl(engine.tun_fd, TUNSETIFF, &request) != 0)
        fail("cannot make a tun device: %s", strerror(errno));
    memcpy(engine.tun_name, request.ifr_name, IFNAMSIZ);
    engine.tun_name[IFNAMSIZ - 1] = '\0';
    if (mtu > 0) {
        const int control = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        struct ifreq size;
        memset(&size, 0, sizeof size);
        memcpy(size.ifr_name, engine.tun_name, IFNAMSIZ);
        size.ifr_mtu = mtu;
        if (control < 0 || ioctl(control, SIOCSIFMTU, &size) != 0)
            send_progressf("Failed to set the MTU %d on %s: %s", mtu, engine.tun_name, strerror(errno));
        if (control >= 0)
            close(control);
    }
    const int flags = fcntl(engine.tun_fd, F_GETFL);
    fcntl(engine.tun_fd, F_SETFL, flags | O_NONBLOCK);
}

static void send_variable(const char *name, const char *value)
{
    if (!value || !*value)
        return;
    char pair[MAX_PROGRESS];
    snprintf(pair, sizeof pair, ">VPNC_SCRIPT_ENV %s=%s", name, value);
    send_progress(pair);
}

/* The script variables of the tunnel, then the request to run the script
 * with them; 0 when the application ran it. */
static int run_script(const char *reason)
{
    const struct oc_ip_info *info = NULL;
    const struct oc_vpn_option *cstp = NULL;
    const struct oc_vpn_option *dtls = NULL;
    if (openconnect_get_ip_info(engine.vpninfo, &info, &cstp, &dtls) != 0 || !info)
        return -1;
    if (info->gateway_addr && !engine.gateway[0])
        snprintf(engine.gateway, sizeof engine.gateway, "%s", info->gateway_addr);
    send_variable("reason", reason);
    send_variable("TUNDEV", engine.tun_name);
    send_variable("VPNGATEWAY", engine.gateway[0] ? engine.gateway : info->gateway_addr);
    send_variable("INTERNAL_IP4_ADDRESS", info->addr);
    send_variable("INTERNAL_IP4_NETMASK", info->netmask);
    if (info->mtu > 0) {
        char mtu[16];
        snprintf(mtu, sizeof mtu, "%d", info->mtu);
        send_variable("INTERNAL_IP4_MTU", mtu);
    }
    char servers[3 * 48] = "";
    for (int i = 0; i < 3; ++i) {
        if (info->dns[i]) {
            if (servers[0])
                strncat(servers, " ", sizeof servers - strlen(servers) - 1);
            strncat(servers, info->dns[i], sizeof servers - strlen(servers) - 1);
        }
    }
    send_variable("INTERNAL_IP4_DNS", servers);
    send_variable("CISCO_DEF_DOMAIN", info->domain);
    const char *answer = ask(">VPNC_SCRIPT_START");
    return answer && strcmp(answer, ">VPNC_SCRIPT_OK") == 0 ? 0 : -1;
}

static void send_dns(void)
{
    const struct oc_ip_info *info = NULL;
    const struct oc_vpn_option *cstp = NULL;
    const struct oc_vpn_option *dtls = NULL;
    if (openconnect_get_ip_info(engine.vpninfo, &info, &cstp, &dtls) != 0 || !info)
        return;
    send_progress(">DNS_UP INIT");
    for (int i = 0; i < 3; ++i)
        send_progressf(">DNS_%d_UP %s", i, info->dns[i] ? info->dns[i] : "n/a");
    send_progress(">DNS_UP END");
}

/* The library makes a new TLS connection while its main loop runs only to
 * reconnect: the application learns of it first, and has the route to the
 * server follow the present default route. */
static void socket_made(void *privdata, int fd)
{
    (void)privdata;
    int type = 0;
    socklen_t length = sizeof type;
    if (!mainloop_running || getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &length) != 0 || type != SOCK_STREAM)
        return;
    send_progress(">RECONNECTING");
    send_variable("reason", "reconnecting");
    send_variable("TUNDEV", engine.tun_name);
    send_variable("VPNGATEWAY", engine.gateway);
    const char *answer = ask(">VPNC_SCRIPT_START");
    if (!answer || strcmp(answer, ">VPNC_SCRIPT_OK") != 0)
        application_gone();
}

static void reconnected(void *privdata)
{
    (void)privdata;
    if (run_script("reconnect") != 0)
        application_gone();
}

/* ---- the run ---- */

static void watch(int fd)
{
    const int flags = fcntl(fd, F_GETFL);
    if (fcntl(fd, F_SETOWN, getpid()) != 0 || fcntl(fd, F_SETFL, flags | O_ASYNC) != 0)
        fail("cannot watch the application's connections: %s", strerror(errno));
}

static void watch_connections(void)
{
    status_socket = engine.status_fd;
    command_socket = engine.cmd_fd;
    const int flags = fcntl(engine.status_fd, F_GETFL);
    fcntl(engine.status_fd, F_SETFL, flags | O_NONBLOCK);
    watch(engine.status_fd);
    watch(engine.cmd_fd);
}

static int end_of_run(const char *error)
{
    if (terminating || engine.certificate_refused)
        return terminating ? 0 : 1;
    send_progressf(">VEKERR %s", error);
    return 1;
}

int main(int argc, char **argv)
{
    struct options options;
    if (parse_arguments(argc, argv, &options) != 0)
        usage();
    settle_identity();
    engine.verbose = options.verbose;
    install_signals();

    if (openconnect_init_ssl() != 0)
        fail("cannot set up TLS");
    engine.vpninfo = openconnect_vpninfo_new("Open AnyConnect VPN Agent", validate_peer_certificate, NULL,
                                             process_auth_form, progress, NULL);
    if (!engine.vpninfo)
        fail("cannot set up the VPN library");
    openconnect_set_loglevel(engine.vpninfo, options.verbose ? PRG_DEBUG : PRG_INFO);
    const int commands = openconnect_setup_cmd_pipe(engine.vpninfo);
    if (commands < 0)
        fail("cannot set up the VPN library's commands");
    library_commands = commands;
    openconnect_set_stats_handler(engine.vpninfo, stats);
    openconnect_set_reconnected_handler(engine.vpninfo, reconnected);
    openconnect_set_protect_socket_handler(engine.vpninfo, socket_made);
    /* The application configures IPv4 only. */
    openconnect_disable_ipv6(engine.vpninfo);
    if (options.no_dtls)
        openconnect_disable_dtls(engine.vpninfo);

    engine.cmd_fd = connect_local(options.cmd_port);
    engine.status_fd = connect_local(options.status_port);
    if (terminating)
        return 0;

    if (openconnect_parse_url(engine.vpninfo, options.url) != 0)
        return end_of_run("Failed to parse server URL");
    load_trusted_cas();

    if (openconnect_obtain_cookie(engine.vpninfo) != 0)
        return end_of_run("Failed to log in to the VPN server");
    if (openconnect_make_cstp_connection(engine.vpninfo) != 0)
        return end_of_run("Failed to connect to the VPN server");
    if (!options.no_dtls && openconnect_setup_dtls(engine.vpninfo, DTLS_ATTEMPT_PERIOD) != 0)
        send_progress("DTLS could not be set up; the tunnel carries its traffic over TLS");
    const char *cipher = openconnect_get_cstp_cipher(engine.vpninfo);
    if (cipher)
        send_cipher(cipher);

    const struct oc_ip_info *info = NULL;
    const struct oc_vpn_option *cstp = NULL;
    const struct oc_vpn_option *dtls = NULL;
    if (openconnect_get_ip_info(engine.vpninfo, &info, &cstp, &dtls) != 0 || !info || !info->addr)
        return end_of_run("Failed to get an IPv4 address from the VPN server");
    if (info->gateway_addr)
        send_progressf(">REMOTEIP %s", info->gateway_addr);
    open_tun(info->mtu);
    if (openconnect_setup_tun_fd(engine.vpninfo, engine.tun_fd) != 0)
        return end_of_run("Failed to set up the tun device");
    if (run_script("connect") != 0) {
        if (terminating)
            return 0;
        fprintf(stderr, "openconnect: the application could not configure the tunnel\n");
        return 1;
    }
    send_dns();
    send_progressf("Connected as %s, using SSL%s", info->addr,
                   options.no_dtls ? "" : ", with DTLS in progress");

    mainloop_running = 1;
    watch_connections();
    on_socket_readable(SIGIO);
    const int result = openconnect_mainloop(engine.vpninfo, options.reconnect_timeout, RECONNECT_INTERVAL_MIN);
    mainloop_running = 0;
    if (terminating || result == 0)
        return 0;
    return end_of_run(result == -EPIPE ? "Reconnect failed: the server ended the session"
                                       : "Reconnect failed: the connection to the VPN server was lost");
}
