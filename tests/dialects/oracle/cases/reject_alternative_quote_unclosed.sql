select q'[abc]x' from dual
