SeLeCt A FrOm T WhErE a CoNtAiNiNg B
