/*
 * Turns the command line into an options struct and a stream of received bytes into single lines.
 * Both parts reject bad input through their return value and leave the reaction to the caller. The
 * line reader keeps its state between calls: the caller asks for the space, appends bytes, raises
 * the buffered count and calls take_line until it wants more.
 */
#define _GNU_SOURCE

#include "openconnect-engine-input.h"

#include <errno.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>

int parse_number(const char *text, long minimum, long maximum)
{
    /* strtol would also skip white space before the digits. */
    if (text[0] < '0' || text[0] > '9')
        return -1;
    char *end = NULL;
    errno = 0;
    const long value = strtol(text, &end, 10);
    /* errno catches values too big for long, and *end catches trailing text such as "12x". Since
       -1 means failure, minimum must not be negative, and maximum must fit an int. */
    if (errno != 0 || *end != '\0' || value < minimum || value > maximum)
        return -1;
    return (int)value;
}

int parse_arguments(int argc, char **argv, struct options *options)
{
    memset(options, 0, sizeof *options);
    /* A missing option and a rejected number both leave -1, so the single check after the loop
       covers both. When an option is repeated, the last value counts. */
    options->cmd_port = -1;
    options->status_port = -1;
    options->reconnect_timeout = -1;
    int have_script = 0;
    if (argc < 2 || strncmp(argv[1], "https://", 8) != 0 || strlen(argv[1]) <= 8)
        return -1;
    options->url = argv[1];
    for (int i = 2; i < argc; ++i) {
        const char *argument = argv[i];
        const char *value = i + 1 < argc ? argv[i + 1] : NULL;
        if (strcmp(argument, "--verbose") == 0) {
            options->verbose = 1;
        } else if (strcmp(argument, "--no-dtls") == 0) {
            options->no_dtls = 1;
        } else if (strcmp(argument, "--vek-port-cmd-fd") == 0 && value) {
            options->cmd_port = parse_number(value, 1, 65535);
            ++i;
        } else if (strcmp(argument, "--vek-port-cmd-fd-write") == 0 && value) {
            options->status_port = parse_number(value, 1, 65535);
            ++i;
        } else if (strcmp(argument, "--script") == 0 && value) {
            /* The application runs the script itself. */
            have_script = 1;
            ++i;
        } else if (strcmp(argument, "--reconnect-timeout") == 0 && value) {
            options->reconnect_timeout = parse_number(value, 1, INT_MAX);
            ++i;
        } else {
            return -1;
        }
    }
    if (options->cmd_port < 0 || options->status_port < 0 || options->reconnect_timeout < 0 || !have_script)
        return -1;
    return 0;
}

size_t line_reader_space(const struct line_reader *reader)
{
    return reader->buffered < MAX_ANSWER ? MAX_ANSWER - reader->buffered : 0;
}

enum line_result take_line(struct line_reader *reader)
{
    for (;;) {
        char *end = memchr(reader->buffer, '\n', reader->buffered);
        if (!end)
            return reader->buffered >= MAX_ANSWER ? LINE_TOO_LONG : LINE_NEED_MORE;
        size_t length = (size_t)(end - reader->buffer);
        memcpy(reader->line, reader->buffer, length);
        /* With "yes\r\n\nab" buffered, length is 4: "\nab" moves to the front, 3 bytes stay
           buffered and the 5 stale bytes behind them are wiped. */
        memmove(reader->buffer, end + 1, reader->buffered - length - 1);
        reader->buffered -= length + 1;
        explicit_bzero(reader->buffer + reader->buffered, length + 1);
        if (length > 0 && reader->line[length - 1] == '\r')
            --length;
        reader->line[length] = '\0';
        /* The flag covers just the next line: an empty one is skipped, and any other line clears
           the flag too, so later empty lines are returned as answers. */
        if (length == 0 && reader->drop_empty_line) {
            reader->drop_empty_line = 0;
            continue;
        }
        reader->drop_empty_line = 0;
        return LINE_READY;
    }
}
