// Placeholder so a feature library with no sources yet still builds.
namespace varnel_empty_unit {}
