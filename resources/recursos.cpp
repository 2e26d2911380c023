// Anchor for the compiled-in artwork.
