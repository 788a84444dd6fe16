// Stands in for a layer that has no sources yet, so the layer library always exists.
