// Input of the calls-by-name check's own test: the three lines below
// must be named, the ones after them not.
call(xlate::get_function(0x80016664), rdram, ctx, player, config);
xlate::get_function(kClientListClear)(rdram, ctx);
call(xlate::get_function(brx::audiolib::kMixerSetUp), rdram, ctx, mixer, heap);
call(xlate::get_function(xlate::read(rdram, player, SequencePlayer::oscillator_update)), rdram, ctx, state);
xlate_func_t* dma = xlate::get_function(get(SampleLoader::dma_function));
xlate::get_function(kOverlayEntry)(rdram, ctx);
call(func_80016664, rdram, ctx, player, config);
