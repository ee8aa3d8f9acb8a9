// Embeds a binary file as a C++ byte array: bin2cpp input output symbol.
#include <cstdio>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: bin2cpp input output symbol\n");
        return 2;
    }
    FILE* in = std::fopen(argv[1], "rb");
    if (!in) {
        std::perror(argv[1]);
        return 1;
    }
    std::vector<unsigned char> data;
    int c;
    while ((c = std::fgetc(in)) != EOF) data.push_back(static_cast<unsigned char>(c));
    std::fclose(in);
    FILE* out = std::fopen(argv[2], "w");
    if (!out) {
        std::perror(argv[2]);
        return 1;
    }
    std::fprintf(out, "#include <cstddef>\n#include <cstdint>\nextern const uint8_t %s[];\nextern const size_t %sSize;\n",
                 argv[3], argv[3]);
    std::fprintf(out, "alignas(4) const uint8_t %s[] = {", argv[3]);
    for (size_t i = 0; i < data.size(); ++i) std::fprintf(out, "%s%u,", i % 16 ? "" : "\n", data[i]);
    if (data.empty()) std::fprintf(out, "0");
    std::fprintf(out, "\n};\nconst size_t %sSize = %zu;\n", argv[3], data.size());
    return std::fclose(out) == 0 ? 0 : 1;
}
