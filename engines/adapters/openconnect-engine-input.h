/*
 * What the openconnect engine reads from outside, apart from the program so
 * that each reader can be run on its own: the command line and the framing
 * of the application's answers on the command connection.
 */
#ifndef OPENCONNECT_ENGINE_INPUT_H
#define OPENCONNECT_ENGINE_INPUT_H

#include <stddef.h>

#define MAX_ANSWER 4096

struct options {
    const char *url;
    int verbose;
    int cmd_port;
    int status_port;
    int no_dtls;
    int reconnect_timeout;
};

/* A whole number in [minimum, maximum] written in decimal digits only; -1
 * for anything else. */
int parse_number(const char *text, long minimum, long maximum);

/* The command line (argv[0] is the program): 0 with every field set, -1 when
 * anything is missing, unknown or out of range. */
int parse_arguments(int argc, char **argv, struct options *options);

/* The answers as they arrive: bytes are added at buffer + buffered (at most
 * line_reader_space() of them), then complete lines are taken out. */
struct line_reader {
    char buffer[MAX_ANSWER + 2];
    size_t buffered;
    /* The application ends each answer with an empty line. */
    int drop_empty_line;
    char line[MAX_ANSWER + 1];
};

enum line_result { LINE_READY, LINE_NEED_MORE, LINE_TOO_LONG };

/* How many bytes may be added now. */
size_t line_reader_space(const struct line_reader *reader);

/* Takes the next complete line out of the buffer into reader->line, without
 * its line end (one "\r" before the "\n" goes too). LINE_TOO_LONG when a
 * full buffer holds no line end: the run cannot go on. What was taken out is
 * wiped from the buffer, since answers may be credentials. */
enum line_result take_line(struct line_reader *reader);

#endif
