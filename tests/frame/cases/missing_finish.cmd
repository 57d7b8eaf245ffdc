COMMENT no finish
