// A small Windows program standing in for the real stub in packager tests: it carries the
// configuration record, signature first and zeros after it, in its initialised data.
extern "C" {
__attribute__((used)) volatile unsigned char sfxConfigRecord[44] = {'V', 'Q', 'J', 1,
                                                                    's', 'f', 'x', 2};
}

int main() {
    return sfxConfigRecord[8];
}
