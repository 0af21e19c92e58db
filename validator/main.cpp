// gauge-validate: the validator on its own, until the bench program carries
// it as `gauge-bench validate`. Both spellings work:
//   gauge-validate [options] FILE...
//   gauge-validate validate [options] FILE...
#include "validate_command.h"

#include <cstring>
#include <vector>

int main(int argc, char** argv)
{
    std::vector<char*> arguments;
    static char command_name[] = "validate";
    arguments.push_back(command_name);
    int first = argc > 1 && std::strcmp(argv[1], "validate") == 0 ? 2 : 1;
    for (int i = first; i < argc; ++i) {
        arguments.push_back(argv[i]);
    }
    arguments.push_back(nullptr);
    return validate_command(static_cast<int>(arguments.size()) - 1, arguments.data());
}
